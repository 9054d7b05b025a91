#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "pc/psf_font.h"

namespace pc {

// One character of the graphics modes' character generator: 8 scan lines of 8 pixels, bit 7
// of a line leftmost.
using Glyph8x8 = std::array<std::uint8_t, 8>;

struct GraphicsFont {
  std::array<Glyph8x8, 256> glyphs{};
  std::vector<std::uint8_t> missing;  // codes neither font gives a glyph for (blank)
};

// Code page 437 in 8 x 8: each code's glyph as `named`'s Unicode table gives it for the code's
// character, else `cp865`'s glyph at the code's position (a font in code page 865, which is 437
// but at 9B, 9D and AF: those come from `named` only). None unless both fonts are 8 x 8 and
// `cp865` holds 256 glyphs.
std::optional<GraphicsFont> assemble_graphics_font(const PsfFont& named, const PsfFont& cp865);

// The glyph the graphics modes draw for a character code, from the fonts built in
// (console-data's iso01.f08 and cp865-8x8), which hold all 256.
const Glyph8x8& graphics_glyph(std::uint8_t code);

}  // namespace pc
