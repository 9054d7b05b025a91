#pragma once

#include <array>
#include <cstdint>

namespace pc {

// One character of the graphics modes' character generator: 8 scan lines of 8 pixels, bit 7
// of a line leftmost.
using Glyph8x8 = std::array<std::uint8_t, 8>;

// The glyph the graphics modes draw for a character code: the code-page-437 glyph from the
// system's VGA 8 x 8 console font, built in. A code whose glyph the font lacks draws the font's
// replacement glyph (blank when it has none).
const Glyph8x8& graphics_glyph(std::uint8_t code);

}  // namespace pc
