// The 8 x 8 code-page-437 font: one byte per glyph row, the highest bit is the leftmost pixel.
// The glyphs are generated at build time from the system's console font (tools/font_gen.cpp).
#pragma once

#include <cstdint>

namespace melo {

extern const std::uint8_t kFont8x8[256][8];

}  // namespace melo
