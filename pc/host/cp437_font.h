#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "pc/host/psf_font.h"

namespace pc::host {

// The PC's character generator: 256 glyphs 8 pixels wide, in code order, one byte a scan
// line with the leftmost pixel in the top bit. Plain data, so that a build can embed it.
struct Cp437Font {
  int height = 0;
  std::vector<std::uint8_t> rows;  // 256 x height

  bool pixel(std::uint8_t code, int x, int y) const {
    if (x < 0 || x >= 8 || y < 0 || y >= height) return false;
    const auto at = static_cast<std::size_t>(code * height + y);
    return (rows[at] & (0x80 >> x)) != 0;
  }
};

// Where a console font's glyphs come from for the codes of code page 437.
struct GlyphSource {
  enum class Lookup {
    unicode_table,  // the glyph the font's Unicode table gives for the code's character
    code_position,  // the glyph at the code itself, for the listed codes only (a font laid out
                    // in a code page that agrees with 437 there)
  };
  const PsfFont* font = nullptr;
  Lookup lookup = Lookup::unicode_table;
  std::vector<std::uint8_t> codes;  // code_position: the codes it may give
};

struct AssembledFont {
  Cp437Font font;
  std::array<int, 256> source{};      // index of the source each code's glyph came from, -1: none
  std::vector<std::uint8_t> missing;  // codes no source has (drawn blank)
};

// Each code's glyph from the first source that has it. Sources that are not 8 pixels wide and
// `height` high give nothing.
AssembledFont assemble_cp437_font(std::span<const GlyphSource> sources, int height);

}  // namespace pc::host
