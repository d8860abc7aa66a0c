// Which part of a frame changed since it was last shown, so a backend can convert and send
// only that part (an idle screen that redraws the same text sends nothing at all).
#pragma once

#include <cstdint>
#include <optional>

namespace melo {

// A rectangle of pixels, inclusive bounds.
struct PixelRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
    bool operator==(const PixelRect&) const = default;
};

// The smallest rectangle holding every pixel that differs between two frames of
// `width` x `height` one-byte pixels; nothing when they are equal.
std::optional<PixelRect> changedRect(const std::uint8_t* shown, const std::uint8_t* current, int width,
                                     int height);

}  // namespace melo
