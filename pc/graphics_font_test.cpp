#include "pc/graphics_font.h"

#include <gtest/gtest.h>

#include <set>
#include <span>
#include <string>

#include "pc/embedded_font.h"
#include "pc/testing/look_alikes.h"

namespace pc {
namespace {

bool blank(const Glyph8x8& glyph) {
  for (std::uint8_t line : glyph) {
    if (line != 0) return false;
  }
  return true;
}

TEST(GraphicsFont, PrintableCharactersHaveTheirOwnGlyphsAndBlanksHaveNone) {
  std::set<Glyph8x8> seen;
  for (int code = '!'; code <= '~'; ++code) {
    const Glyph8x8& glyph = graphics_glyph(static_cast<std::uint8_t>(code));
    EXPECT_FALSE(blank(glyph)) << code;
    EXPECT_TRUE(seen.insert(glyph).second) << "the glyph of " << code << " is another's";
  }
  for (int code : {0, 0x20, 0xFF}) {
    EXPECT_TRUE(blank(graphics_glyph(static_cast<std::uint8_t>(code)))) << code;
  }
  // The full block fills its cell; the lower half block fills the lower four lines.
  EXPECT_EQ(graphics_glyph(0xDB), (Glyph8x8{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(graphics_glyph(0xDC), (Glyph8x8{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
}

// An 8 x 8 font of `count` glyphs whose glyph g has first line `first + g` and the others 0,
// naming `named[i]` for glyph i (none when empty).
PsfFont fixture_font(std::size_t count, std::uint8_t first, std::u32string_view named = {}) {
  PsfFont font{8, 8, 1, 8, std::vector<std::uint8_t>(count * 8, 0), {}};
  for (std::size_t g = 0; g < count; ++g) font.glyphs[g * 8] = static_cast<std::uint8_t>(first + g);
  for (std::size_t g = 0; g < named.size(); ++g) font.glyph_of.emplace(named[g], g);
  return font;
}

TEST(GraphicsFont, NamedGlyphsFirstThenCodePage865ByPositionWhereItAgreesWith437) {
  const PsfFont named = fixture_font(3, 0xF0, U"A═¢");  // glyphs F0, F1, F2
  const PsfFont cp865 = fixture_font(256, 0);           // glyph g is g
  const auto font = assemble_graphics_font(named, cp865);
  ASSERT_TRUE(font);
  const struct {
    std::uint8_t code;
    std::uint8_t first_line;
  } cases[] = {
      {'A', 0xF0},   // named
      {0xCD, 0xF1},  // named, not by position
      {0x9B, 0xF2},  // named, where 865 has another character
      {'B', 'B'},    // by position
      {0xB0, 0xB0},  // by position
      {0x9D, 0},     // 865 has another character: missing
      {0xAF, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(font->glyphs[c.code][0], c.first_line) << int{c.code};
  }
  EXPECT_EQ(font->missing, (std::vector<std::uint8_t>{0x9D, 0xAF}));

  EXPECT_FALSE(assemble_graphics_font(named, fixture_font(255, 0)));  // not a whole code page
  PsfFont tall = fixture_font(256, 0);
  tall.height = 16;
  tall.bytes_per_glyph = 16;
  tall.glyphs.resize(256 * 16);
  EXPECT_FALSE(assemble_graphics_font(tall, cp865));
  EXPECT_FALSE(assemble_graphics_font(named, tall));
}

TEST(GraphicsFont, TheBuiltInFontHasEveryGlyphAndEachItsOwn) {
  const auto named = parse_psf(std::span(kGraphicsFontNamed, kGraphicsFontNamedSize));
  const auto cp865 = parse_psf(std::span(kGraphicsFontCp865, kGraphicsFontCp865Size));
  ASSERT_TRUE(named && cp865);
  const auto font = assemble_graphics_font(*named, *cp865);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->missing, std::vector<std::uint8_t>{});
  std::vector<std::string> glyphs;
  for (int code = 0; code < 256; ++code) {
    const Glyph8x8& glyph = graphics_glyph(static_cast<std::uint8_t>(code));
    EXPECT_EQ(glyph, font->glyphs[static_cast<std::size_t>(code)]) << code;
    glyphs.emplace_back(glyph.begin(), glyph.end());
  }
  EXPECT_EQ(look_alikes(glyphs), std::vector<std::string>{});
  for (const int code : {0x00, 0x20, 0xFF}) {
    EXPECT_EQ(glyphs[static_cast<std::size_t>(code)], std::string(8, '\0')) << code;
  }
  EXPECT_EQ(graphics_glyph(0xCD), (Glyph8x8{0, 0, 0xFF, 0, 0xFF, 0, 0, 0}));  // ═, double
}

}  // namespace
}  // namespace pc
