#include "pc/graphics_font.h"

#include <gtest/gtest.h>

#include <set>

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

}  // namespace
}  // namespace pc
