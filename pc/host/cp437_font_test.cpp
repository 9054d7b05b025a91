/*
 * Checks glyph assembly and pixel lookup on small fonts built in memory. Each glyph carries its
 * own index in its first row, so one byte of the result tells which glyph was taken, while the
 * source array tells from which font.
 */
#include "pc/host/cp437_font.h"

#include <gtest/gtest.h>

namespace pc::host {
namespace {

// A PSF 1 font of 256 glyphs 8 x `height` where glyph g's first row is g, with a table that
// names the given characters for glyphs 1, 2, 3, ...
PsfFont fixture_font(int height, std::u32string_view named) {
  // Two magic bytes, the mode bit for a Unicode table, and the bytes per glyph, equal to the
  // height at 8 pixels wide.
  std::vector<std::uint8_t> bytes = {0x36, 0x04, 0x02, static_cast<std::uint8_t>(height)};
  for (int g = 0; g < 256; ++g) {
    for (int y = 0; y < height; ++y) bytes.push_back(y == 0 ? static_cast<std::uint8_t>(g) : 0);
  }
  for (int g = 0; g < 256; ++g) {
    if (g >= 1 && static_cast<std::size_t>(g) <= named.size()) {
      const auto c = static_cast<std::uint16_t>(named[static_cast<std::size_t>(g - 1)]);
      // Low byte first: U+263A goes in as 3A 26.
      bytes.push_back(static_cast<std::uint8_t>(c));
      bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    // FFFFh ends a glyph's list; unnamed glyphs need it too, or later entries would shift to the
    // wrong glyph.
    bytes.push_back(0xFF);
    bytes.push_back(0xFF);
  }
  return std::get<PsfFont>(PsfFont::parse(bytes));
}

std::uint8_t first_row(const Cp437Font& font, std::uint8_t code) {
  return font.rows[static_cast<std::size_t>(code * font.height)];
}

TEST(Cp437Font, EachCodeFromTheFirstSourceThatHasIt) {
  const PsfFont by_table = fixture_font(4, U"A☺═");      // glyphs 1, 2, 3
  const PsfFont other = fixture_font(4, U"AB");          // glyphs 1, 2
  const PsfFont wrong_size = fixture_font(6, U"ABCDE");  // never used
  // The position source also lists 0x41 and 0x42, but earlier tables name both, so only 0x10 is
  // left to it.
  const std::vector<GlyphSource> sources = {
      {&wrong_size, GlyphSource::Lookup::unicode_table, {}},
      {&by_table, GlyphSource::Lookup::unicode_table, {}},
      {&other, GlyphSource::Lookup::unicode_table, {}},
      {&other, GlyphSource::Lookup::code_position, {0x10, 0x41, 0x42}},
  };
  const AssembledFont got = assemble_cp437_font(sources, 4);
  EXPECT_EQ(got.font.height, 4);
  ASSERT_EQ(got.font.rows.size(), 256u * 4);
  const struct {
    std::uint8_t code;
    int source;
    std::uint8_t row;
  } cases[] = {
      {'A', 1, 1},      // the first font with 'A'
      {0x01, 1, 2},     // ☺
      {0xCD, 1, 3},     // ═
      {'B', 2, 2},      // only the second names it
      {0x10, 3, 0x10},  // by position
  };
  for (const auto& c : cases) {
    EXPECT_EQ(got.source[c.code], c.source) << int{c.code};
    EXPECT_EQ(first_row(got.font, c.code), c.row) << int{c.code};
    EXPECT_TRUE(got.font.pixel(c.code, 7, 0) == ((c.row & 1) != 0));
  }
  // Everything else is missing and blank.
  EXPECT_EQ(got.missing.size(), 256u - 5);
  // Only the 6-line font names C, and its height rules it out.
  EXPECT_EQ(got.source['C'], -1);
  EXPECT_EQ(first_row(got.font, 'C'), 0);
}

TEST(Cp437Font, PixelsOutsideTheGlyphAreDark) {
  // 256 glyphs of 2 rows, all lit, so a dark answer comes from the range checks alone.
  Cp437Font font{2, std::vector<std::uint8_t>(512, 0xFF)};
  EXPECT_TRUE(font.pixel(0xFF, 7, 1));
  EXPECT_FALSE(font.pixel(0xFF, 8, 1));
  EXPECT_FALSE(font.pixel(0xFF, -1, 0));
  // Unchecked, this would read index 255 * 2 + 2 = 512, one past the end.
  EXPECT_FALSE(font.pixel(0xFF, 0, 2));
}

}  // namespace
}  // namespace pc::host
