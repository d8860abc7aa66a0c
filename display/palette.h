// The palette: the VGA default colours (entries 0..79 and 240..255) and the four 40-step
// ramps (grey 80..119, red 120..159, blue 160..199, green 200..239).
#pragma once

#include <array>
#include <cstdint>

namespace melo {

class Canvas;

// The standard VGA 256-colour palette in 6-bit components.
extern const std::array<std::array<std::uint8_t, 3>, 256> kVgaPalette6;

// Loads all 256 VGA default entries.
void loadVgaPalette(Canvas& canvas);

// Loads the four ramps into entries 80..239 (done once at start-up).
void loadColourRamps(Canvas& canvas);

}  // namespace melo
