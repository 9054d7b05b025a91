#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pc/psf_font.h"

namespace pc::pixels {

// The PC's character generator for the text modes: 256 glyphs 8 pixels wide, in code order, one
// byte a scan line with the leftmost pixel in the top bit.
struct Cp437Font {
  int height = 0;
  std::vector<std::uint8_t> rows;  // 256 x height

  bool pixel(std::uint8_t code, int x, int y) const {
    if (x < 0 || x >= 8 || y < 0 || y >= height) return false;
    const auto at = static_cast<std::size_t>(code * height + y);
    return (rows[at] & (0x80 >> x)) != 0;
  }
};

struct AssembledFont {
  Cp437Font font;
  std::vector<std::uint8_t> missing;  // codes whose character the font's table lacks (blank)
};

// Each code's glyph as the font's Unicode table gives it for the code's character; none for a
// font that is not 8 pixels wide.
std::optional<AssembledFont> cp437_font_from(const PsfFont& font);

// The 8 x 16 font of the text modes, built into the programs (console-data's default8x16,
// the VGA's own font, whose table names all 256 glyphs of code page 437).
const Cp437Font& text_mode_font();

}  // namespace pc::pixels
