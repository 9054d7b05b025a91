/*
 * Checks the assembly of code-page-437 fonts on small synthetic PSF fonts, whose glyphs are told
 * apart by their first row, and then the built-in font itself. The pixel test needs no PSF data
 * and fills the rows directly.
 */
#include "pc/pixels/cp437_font.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/testing/look_alikes.h"

namespace pc::pixels {
namespace {

// A PSF 1 font of 256 glyphs 8 x `height` where glyph g's first row is g, with a table that
// names the given characters for glyphs 1, 2, 3, ...
PsfFont fixture_font(int height, std::u32string_view named) {
  // The PSF 1 magic, a mode byte for 256 glyphs with a Unicode table, and the bytes per glyph,
  // which equal the height at this width.
  std::vector<std::uint8_t> bytes = {0x36, 0x04, 0x02, static_cast<std::uint8_t>(height)};
  for (int g = 0; g < 256; ++g) {
    for (int y = 0; y < height; ++y) bytes.push_back(y == 0 ? static_cast<std::uint8_t>(g) : 0);
  }
  for (int g = 0; g < 256; ++g) {
    if (g >= 1 && static_cast<std::size_t>(g) <= named.size()) {
      const auto c = static_cast<std::uint16_t>(named[static_cast<std::size_t>(g - 1)]);
      // Table entries are 16 bits, low byte first.
      bytes.push_back(static_cast<std::uint8_t>(c));
      bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    // FFFF ends a glyph's list, so even a glyph with no character needs one to keep the later
    // lists in step.
    bytes.push_back(0xFF);
    bytes.push_back(0xFF);
  }
  return *parse_psf(bytes);
}

std::uint8_t first_row(const Cp437Font& font, std::uint8_t code) {
  return font.rows[static_cast<std::size_t>(code * font.height)];
}

TEST(Cp437Font, EachCodeByTheFontsUnicodeTable) {
  const auto got = cp437_font_from(fixture_font(4, U"A☺═"));  // glyphs 1, 2, 3
  ASSERT_TRUE(got);
  EXPECT_EQ(got->font.height, 4);
  ASSERT_EQ(got->font.rows.size(), 256u * 4);
  EXPECT_EQ(first_row(got->font, 'A'), 1);
  EXPECT_EQ(first_row(got->font, 0x01), 2);  // ☺
  EXPECT_EQ(first_row(got->font, 0xCD), 3);  // ═
  // Glyph 3's first row is 00000011 in binary, so only columns 6 and 7 are lit.
  EXPECT_TRUE(got->font.pixel(0xCD, 6, 0));
  EXPECT_TRUE(got->font.pixel(0xCD, 7, 0));
  EXPECT_FALSE(got->font.pixel(0xCD, 5, 0));
  // Everything else is missing and blank.
  EXPECT_EQ(got->missing.size(), 256u - 3);
  EXPECT_EQ(first_row(got->font, 'B'), 0);
}

TEST(Cp437Font, PixelsOutsideTheGlyphAreDark) {
  // All 512 bytes (256 codes of 2 rows) are lit, so a dark pixel can only come from the range
  // check.
  const Cp437Font font{2, std::vector<std::uint8_t>(512, 0xFF)};
  EXPECT_TRUE(font.pixel(0xFF, 7, 1));
  EXPECT_FALSE(font.pixel(0xFF, 8, 1));
  EXPECT_FALSE(font.pixel(0xFF, -1, 0));
  EXPECT_FALSE(font.pixel(0xFF, 0, 2));
}

TEST(Cp437Font, TheTextModeFontHasEveryGlyphAndEachItsOwn) {
  const Cp437Font& font = text_mode_font();
  ASSERT_EQ(font.height, 16);
  std::vector<std::string> glyphs;
  for (int code = 0; code < 256; ++code) {
    const auto begin = font.rows.begin() + code * 16;
    glyphs.emplace_back(begin, begin + 16);
  }
  EXPECT_EQ(look_alikes(glyphs), std::vector<std::string>{});
  for (const int code : {0x00, 0x20, 0xFF}) {
    EXPECT_EQ(glyphs[static_cast<std::size_t>(code)], std::string(16, '\0')) << code;
  }
  EXPECT_EQ(glyphs[0xDB], std::string(16, '\xFF'));  // █
  // F0 sets the top four bits, which are the left four columns.
  EXPECT_EQ(glyphs[0xDD], std::string(16, '\xF0'));  // ▌
}

}  // namespace
}  // namespace pc::pixels
