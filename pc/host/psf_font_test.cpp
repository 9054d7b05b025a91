#include "pc/host/psf_font.h"

#include <gtest/gtest.h>

#include <string>

namespace pc::host {
namespace {

using Bytes = std::vector<std::uint8_t>;

void put_le32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put_le16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// A PSF 1 font of 256 glyphs 8 x 2: glyph g has row 0 = g and row 1 = 0x81. Its table gives
// glyph 65 'A' and U+0391, glyph 66 a sequence only, and glyph 67 'A' again (not the first).
Bytes psf1_font() {
  Bytes out = {0x36, 0x04, 0x02, 2};
  for (int g = 0; g < 256; ++g) {
    out.push_back(static_cast<std::uint8_t>(g));
    out.push_back(0x81);
  }
  for (int g = 0; g < 256; ++g) {
    if (g == 65) {
      put_le16(out, 'A');
      put_le16(out, 0x0391);
    } else if (g == 66) {
      put_le16(out, 0xFFFE);
      put_le16(out, 'B');
      put_le16(out, 0x0301);
    } else if (g == 67) {
      put_le16(out, 'A');
      put_le16(out, 'C');
    }
    put_le16(out, 0xFFFF);
  }
  return out;
}

// A PSF 2 font of 3 glyphs 10 x 2 (two bytes a row), with a UTF-8 table and a sequence.
Bytes psf2_font(std::uint32_t glyph_bytes = 4) {
  Bytes out = {0x72, 0xB5, 0x4A, 0x86};
  put_le32(out, 0);   // version
  put_le32(out, 32);  // header size
  put_le32(out, 1);   // has a table
  put_le32(out, 3);   // glyphs
  put_le32(out, glyph_bytes);
  put_le32(out, 2);   // height
  put_le32(out, 10);  // width
  const Bytes glyphs = {0x00, 0x00, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0xFF, 0xC0, 0xFF, 0xC0};
  out.insert(out.end(), glyphs.begin(), glyphs.end());
  const std::string table =
      "a\xFF"
      "\xE2\x95\x94\xFE"  // ╔, then a sequence
      "x\xCC\x81\xFF"
      "\xE2\x96\x88\xFF";  // █
  out.insert(out.end(), table.begin(), table.end());
  return out;
}

PsfFont parse_ok(const Bytes& bytes) {
  auto parsed = PsfFont::parse(bytes);
  if (auto* error = std::get_if<PsfFont::Error>(&parsed)) ADD_FAILURE() << error->message;
  return std::get<PsfFont>(std::move(parsed));
}

TEST(PsfFont, Version1GlyphsAndTable) {
  const PsfFont font = parse_ok(psf1_font());
  EXPECT_EQ(font.width(), 8);
  EXPECT_EQ(font.height(), 2);
  EXPECT_EQ(font.glyph_count(), 256);
  ASSERT_TRUE(font.has_unicode_table());
  EXPECT_EQ(font.glyph_of(U'A'), 65);  // the first glyph that lists it
  EXPECT_EQ(font.glyph_of(U'\u0391'), 65);
  EXPECT_EQ(font.glyph_of(U'C'), 67);
  EXPECT_EQ(font.glyph_of(U'B'), std::nullopt);  // only in a sequence
  EXPECT_EQ(font.glyph_of(U'Z'), std::nullopt);
  // Glyph 0xA5 = 1010 0101 on row 0, 1000 0001 on row 1.
  const bool want_row0[8] = {true, false, true, false, false, true, false, true};
  for (int x = 0; x < 8; ++x) EXPECT_EQ(font.pixel(0xA5, x, 0), want_row0[x]) << x;
  EXPECT_TRUE(font.pixel(0xA5, 0, 1));
  EXPECT_TRUE(font.pixel(0xA5, 7, 1));
  EXPECT_FALSE(font.pixel(0xA5, 3, 1));
  for (const auto& [g, x, y] : {std::tuple{-1, 0, 0}, {256, 0, 0}, {1, 8, 0}, {1, 0, 2}}) {
    EXPECT_FALSE(font.pixel(g, x, y)) << g << " " << x << " " << y;
  }
}

TEST(PsfFont, Version2WideGlyphsAndUtf8Table) {
  const PsfFont font = parse_ok(psf2_font());
  EXPECT_EQ(font.width(), 10);
  EXPECT_EQ(font.glyph_count(), 3);
  EXPECT_EQ(font.glyph_of(U'a'), 0);
  EXPECT_EQ(font.glyph_of(U'╔'), 1);
  EXPECT_EQ(font.glyph_of(U'x'), std::nullopt);  // in a sequence
  EXPECT_EQ(font.glyph_of(U'█'), 2);
  EXPECT_TRUE(font.pixel(1, 0, 0));
  EXPECT_TRUE(font.pixel(1, 9, 0));  // the second byte's top bit is pixel 8; 0x40 is pixel 9
  EXPECT_FALSE(font.pixel(1, 8, 0));
  EXPECT_TRUE(font.pixel(2, 9, 1));
}

TEST(PsfFont, BadDataIsAnErrorNotACrash) {
  const Bytes psf1 = psf1_font();
  const Bytes psf2 = psf2_font();
  auto cut = [](const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + n); };
  Bytes huge = psf2;
  huge[16] = 0xFF;
  huge[17] = 0xFF;
  huge[18] = 0xFF;  // 16 million glyphs
  Bytes zero_height = psf1;
  zero_height[3] = 0;
  Bytes long_header = psf2;
  long_header[8] = 0xF0;
  long_header[9] = 0xFF;
  const struct {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"not a font", {'h', 'e', 'l', 'l', 'o', 0, 0, 0}},
      {"psf1 header only", cut(psf1, 4)},
      {"psf1 glyphs cut", cut(psf1, 300)},
      {"psf1 table cut", cut(psf1, psf1.size() - 3)},
      {"psf1 zero height", zero_height},
      {"psf2 header cut", cut(psf2, 20)},
      {"psf2 glyphs cut", cut(psf2, 40)},
      {"psf2 glyph size wrong", psf2_font(5)},
      {"psf2 too many glyphs", huge},
      {"psf2 header past the end", long_header},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(std::holds_alternative<PsfFont::Error>(PsfFont::parse(c.bytes))) << c.name;
  }
}

TEST(PsfFont, MalformedUtf8InTheTableIsSkipped) {
  Bytes bytes = psf2_font();
  const std::size_t table = 32 + 12;
  bytes[table] = 0xC3;  // a lead byte followed by the separator
  const PsfFont font = parse_ok(bytes);
  EXPECT_EQ(font.glyph_of(U'a'), std::nullopt);
  EXPECT_EQ(font.glyph_of(U'█'), 2);
}

}  // namespace
}  // namespace pc::host
