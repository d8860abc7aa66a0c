// The window's scale: every canvas pixel shown as a square of SCALE x SCALE screen pixels,
// SCALE a whole number from 1 to 4. Which scales fit a desktop, which one to start with, and
// the integer enlargement of a changed rectangle.
#pragma once

#include <cstdint>

#include "platform/frame_change.h"

namespace melo {

inline constexpr int kMinWindowScale = 1;
inline constexpr int kMaxWindowScale = 4;

// Whether a window of the canvas at `scale` fits in `areaWidth` x `areaHeight` pixels.
bool windowScaleFits(int scale, int areaWidth, int areaHeight);

// The scale to start with: the largest one whose window fits in 90 % of the desktop's usable
// area in both directions; 1 when none does (a small screen gets the window as always).
int defaultWindowScale(int usableWidth, int usableHeight);

// The scale the window opens at: `asked` (the command line, 1 to 4) as given; else `saved`
// (chosen with F11 on an earlier run) while its window fits the usable area; else the default.
// 0 stands for none.
int startWindowScale(int asked, int saved, int usableWidth, int usableHeight);

// The scale after `current` whose window fits the usable area, going round to 1 after the
// largest; 1 when `current` is already the only one that fits.
int nextWindowScale(int current, int usableWidth, int usableHeight);

// Enlarges `rect` of a `sourceWidth`-pixel-wide 32-bit frame into a frame `scale` times as large
// (`targetPitch` bytes a row): each pixel becomes a `scale` x `scale` square at `scale` times its
// place. Only the pixels of the enlarged rectangle are written.
void scaleRect(const std::uint32_t* source, int sourceWidth, const PixelRect& rect, int scale,
               std::uint8_t* target, int targetPitch);

}  // namespace melo
