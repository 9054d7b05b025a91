#include "pc/host/console_fonts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "pc/cp437.h"

namespace pc::host {
namespace {

// The glyph check of the fonts the window draws with, on the installed files.
class ConsoleFontsTest : public testing::Test {
 protected:
  void SetUp() override {
    directory_ = default_console_font_directory();
    if (!std::filesystem::exists(directory_ + "/default8x16.psf.gz")) {
      GTEST_SKIP() << "console-data's fonts are not installed (scripts/deps installs them)";
    }
  }
  AssembledFont load(const std::vector<FontFile>& files, int height) {
    auto loaded = load_cp437_font(directory_, files, height);
    if (auto* error = std::get_if<std::string>(&loaded)) ADD_FAILURE() << *error;
    return std::get<AssembledFont>(std::move(loaded));
  }
  std::string directory_;
};

bool blank(const Cp437Font& font, std::uint8_t code) {
  for (int y = 0; y < font.height; ++y) {
    if (font.rows[static_cast<std::size_t>(code * font.height + y)] != 0) return false;
  }
  return true;
}

TEST_F(ConsoleFontsTest, TextFontHasEveryGlyphByItsUnicodeTable) {
  const AssembledFont font = load(text_font_files(), 16);
  EXPECT_TRUE(font.missing.empty());
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(font.source[static_cast<std::size_t>(code)], 0) << code;
  }
}

TEST_F(ConsoleFontsTest, GraphicsFontTakesWhatNoTableNamesByPosition) {
  const AssembledFont font = load(graphics_font_files(), 8);
  EXPECT_TRUE(font.missing.empty());
  int by_table = 0;
  for (const int source : font.source) by_table += source == 0 ? 1 : 0;
  EXPECT_EQ(by_table, 181);
  // The three places where code page 865 differs come from the table.
  for (const int code : {0x9B, 0x9D, 0xAF}) EXPECT_EQ(font.source[code], 0) << code;
}

TEST_F(ConsoleFontsTest, GlyphsLookLikeTheirCharacters) {
  const auto loaded = load_console_fonts(directory_);
  ASSERT_TRUE(std::holds_alternative<ConsoleFonts>(loaded)) << std::get<std::string>(loaded);
  const ConsoleFonts& fonts = std::get<ConsoleFonts>(loaded);
  for (const Cp437Font* font : {&fonts.text, &fonts.graphics}) {
    // Blanks are blank, the full block is full, and apart from the blanks every glyph differs
    // from the next code's (a font off by one position would fail here).
    for (const int code : {0x00, 0x20, 0xFF}) {
      EXPECT_TRUE(blank(*font, static_cast<std::uint8_t>(code))) << code;
    }
    for (int y = 0; y < font->height; ++y) {
      EXPECT_EQ(font->rows[static_cast<std::size_t>(0xDB * font->height + y)], 0xFF);
    }
    // Apart from the three blanks, every glyph differs from every other: a table that names
    // look-alikes, or a font off by a position, fails here.
    std::map<std::string, int> seen;
    for (int code = 1; code < 255; ++code) {
      if (code == 0x20) continue;
      const auto begin = font->rows.begin() + code * font->height;
      const auto [at, inserted] = seen.emplace(std::string(begin, begin + font->height), code);
      EXPECT_TRUE(inserted) << "code " << code << " looks like code " << at->second;
    }
    // The left half block lights exactly the left four pixels of each line.
    for (int y = 0; y < font->height; ++y) {
      EXPECT_EQ(font->rows[static_cast<std::size_t>(0xDD * font->height + y)], 0xF0) << y;
    }
  }
}

TEST(ConsoleFonts, AMissingDirectorySaysWhichFile) {
  const auto loaded = load_console_fonts("/nonexistent-font-directory");
  ASSERT_TRUE(std::holds_alternative<std::string>(loaded));
  EXPECT_NE(std::get<std::string>(loaded).find("default8x16.psf.gz"), std::string::npos);
}

}  // namespace
}  // namespace pc::host
