#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <unordered_map>
#include <vector>

namespace pc {

// A console font in the PC Screen Font format (version 1 or 2), with the Unicode table that
// says which characters each glyph shows (empty for a font without one, whose glyphs are known
// only by position).
struct PsfFont {
  int width = 0;
  int height = 0;
  std::size_t bytes_per_row = 0;
  std::size_t bytes_per_glyph = 0;
  std::vector<std::uint8_t> glyphs;  // glyph after glyph, rows top down, bit 7 of a byte leftmost
  std::unordered_map<char32_t, std::size_t> glyph_of;  // from the Unicode table, if any

  std::size_t glyph_count() const {
    return bytes_per_glyph == 0 ? 0 : glyphs.size() / bytes_per_glyph;
  }
  // The glyph that shows `c`, if the font has one.
  std::optional<std::size_t> find(char32_t c) const;
  // Whether pixel (x, y) of a glyph is set.
  bool pixel(std::size_t glyph, int x, int y) const;
};

// Reads a font from its bytes (not compressed); none when they are not a whole font (with a
// whole Unicode table if its header announces one).
std::optional<PsfFont> parse_psf(std::span<const std::uint8_t> bytes);

}  // namespace pc
