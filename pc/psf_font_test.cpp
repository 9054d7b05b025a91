#include "pc/psf_font.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pc {
namespace {

// 256 glyphs of 8 x 2: glyph 0 shows 'A' (and, in a combining sequence only, U+0301), glyph 1
// shows 'B' and U+2588.
std::vector<std::uint8_t> whole_psf1() {
  std::vector<std::uint8_t> font(4 + 256 * 2, 0);
  const std::uint8_t start[] = {0x36, 0x04, 0x02, 0x02, 0x81, 0x18, 0xFF, 0x00};
  std::copy(std::begin(start), std::end(start), font.begin());
  const std::vector<std::uint16_t> table = {'A', 0xFFFE, 0x0301, 0xFFFF, 'B', 0x2588, 0xFFFF};
  for (std::uint16_t unit : table) {
    font.push_back(static_cast<std::uint8_t>(unit & 0xFF));
    font.push_back(static_cast<std::uint8_t>(unit >> 8));
  }
  for (int glyph = 2; glyph < 256; ++glyph) {
    font.push_back(0xFF);
    font.push_back(0xFF);
  }
  return font;
}

std::vector<std::uint8_t> whole_psf2() {
  // Header: magic, version 0, header size 32, flags 1 (table), 2 glyphs of 4 bytes, 2 x 10.
  std::vector<std::uint8_t> font = {0x72, 0xB5, 0x4A, 0x86, 0, 0, 0, 0, 32, 0, 0, 0, 1,  0, 0, 0,
                                    2,    0,    0,    0,    4, 0, 0, 0, 2,  0, 0, 0, 10, 0, 0, 0};
  // Rows of two bytes: glyph 0 has pixel 9 of row 1 set.
  const std::vector<std::uint8_t> glyphs = {0x00, 0x00, 0x00, 0x40, 0x80, 0x00, 0x00, 0x01};
  font.insert(font.end(), glyphs.begin(), glyphs.end());
  // Glyph 0: U+2591 in UTF-8; glyph 1: 'x', then a sequence.
  const std::vector<std::uint8_t> table = {0xE2, 0x96, 0x91, 0xFF, 'x', 0xFE, 'y', 'z', 0xFF};
  font.insert(font.end(), table.begin(), table.end());
  return font;
}

TEST(PsfFont, ReadsBothVersionsWithTheirUnicodeTables) {
  const auto v1 = parse_psf(whole_psf1());
  ASSERT_TRUE(v1);
  EXPECT_EQ(v1->width, 8);
  EXPECT_EQ(v1->height, 2);
  EXPECT_EQ(v1->glyph_count(), 256u);
  EXPECT_EQ(v1->find(U'A'), 0u);
  EXPECT_EQ(v1->find(U'B'), 1u);
  EXPECT_EQ(v1->find(U'\u2588'), 1u);
  EXPECT_FALSE(v1->find(U'\u0301'));  // only part of a sequence
  EXPECT_FALSE(v1->find(U'C'));
  EXPECT_TRUE(v1->pixel(0, 0, 0));
  EXPECT_FALSE(v1->pixel(0, 1, 0));
  EXPECT_TRUE(v1->pixel(0, 7, 0));
  EXPECT_TRUE(v1->pixel(0, 3, 1));
  EXPECT_TRUE(v1->pixel(1, 5, 0));
  EXPECT_FALSE(v1->pixel(1, 5, 1));

  const auto v2 = parse_psf(whole_psf2());
  ASSERT_TRUE(v2);
  EXPECT_EQ(v2->width, 10);
  EXPECT_EQ(v2->bytes_per_row, 2u);
  EXPECT_EQ(v2->find(U'\u2591'), 0u);
  EXPECT_EQ(v2->find(U'x'), 1u);
  EXPECT_FALSE(v2->find(U'y'));
  EXPECT_TRUE(v2->pixel(0, 9, 1));
  EXPECT_FALSE(v2->pixel(0, 8, 1));
  EXPECT_TRUE(v2->pixel(1, 0, 0));
  EXPECT_TRUE(v2->pixel(1, 15, 1));
}

TEST(PsfFont, ReadsFontsWithoutATableByPositionOnly) {
  // The same glyphs with the table flag clear and nothing after them.
  std::vector<std::uint8_t> v1_bytes = whole_psf1();
  v1_bytes[2] = 0x00;
  v1_bytes.resize(4 + 256 * 2);
  std::vector<std::uint8_t> v2_bytes = whole_psf2();
  v2_bytes[12] = 0x00;
  v2_bytes.resize(32 + 2 * 4);
  for (const auto& bytes : {v1_bytes, v2_bytes}) {
    const auto font = parse_psf(bytes);
    ASSERT_TRUE(font) << bytes.size();
    EXPECT_TRUE(font->glyph_of.empty());
    EXPECT_FALSE(font->find(U'A'));
    EXPECT_FALSE(font->find(U'x'));
    EXPECT_TRUE(font->pixel(1, 0, 0));
  }
  EXPECT_EQ(parse_psf(v1_bytes)->glyph_count(), 256u);
  EXPECT_EQ(parse_psf(v2_bytes)->glyph_count(), 2u);
}

TEST(PsfFont, RefusesWhatIsNotAWholeFont) {
  const std::vector<std::uint8_t> psf1 = whole_psf1();
  const std::vector<std::uint8_t> psf2 = whole_psf2();
  std::vector<std::uint8_t> no_table_cut_short = psf1;
  no_table_cut_short[2] = 0x00;
  no_table_cut_short.resize(4 + 256 * 2 - 1);
  std::vector<std::uint8_t> bad_utf8 = psf2;
  bad_utf8[32 + 8] = 0xC3;  // a lead byte followed by 0x96 and 0x91: the 0x91 is not a lead
  bad_utf8[32 + 8 + 1] = 'a';
  std::vector<std::uint8_t> overlong = psf2;
  overlong[32 + 8] = 0xE0;  // U+0091 in three bytes
  overlong[32 + 8 + 1] = 0x82;
  std::vector<std::uint8_t> surrogate = psf2;
  surrogate[32 + 8] = 0xED;  // U+D800
  surrogate[32 + 8 + 1] = 0xA0;
  surrogate[32 + 8 + 2] = 0x80;
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"other magic", {0x1F, 0x8B, 0x08, 0x00}},
      {"header only", {0x36, 0x04, 0x02}},
      {"glyphs cut short", {psf1.begin(), psf1.begin() + 100}},
      {"table cut short", {psf1.begin(), psf1.end() - 3}},
      {"glyphs cut short without a table", no_table_cut_short},
      {"version 2 header cut short", {psf2.begin(), psf2.begin() + 20}},
      {"version 2 table cut short", {psf2.begin(), psf2.end() - 1}},
      {"malformed UTF-8", bad_utf8},
      {"overlong UTF-8", overlong},
      {"a surrogate in UTF-8", surrogate},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(parse_psf(c.bytes)) << c.what;
  }
}

}  // namespace
}  // namespace pc
