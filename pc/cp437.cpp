/*
 * Maps character codes to Unicode, to UTF-8 and back, all from one table of glyph rows, so the
 * directions agree.
 */
#include "pc/cp437.h"

#include <array>
#include <string>

#include "pc/utf8.h"

namespace pc {
namespace {

// 16 glyphs a row, codes 00h to FFh.
constexpr std::array<std::u32string_view, 16> kGlyphRows = {
    U" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼", U"►◄↕‼¶§▬↨↑↓→←∟↔▲▼",  U" !\"#$%&'()*+,-./", U"0123456789:;<=>?",
    U"@ABCDEFGHIJKLMNO", U"PQRSTUVWXYZ[\\]^_", U"`abcdefghijklmno",  U"pqrstuvwxyz{|}~⌂",
    U"ÇüéâäàåçêëèïîìÄÅ", U"ÉæÆôöòûùÿÖÜ¢£¥₧ƒ",  U"áíóúñÑªº¿⌐¬½¼¡«»",  U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    U"└┴┬├─┼╞╟╚╔╩╦╠═╬╧", U"╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀",  U"αßΓπΣσµτΦΘΩδ∞φε∩",  U"≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

struct Utf8Table {
  std::array<std::string, 256> text;
  Utf8Table() {
    for (int code = 0; code < 256; ++code) {
      append_utf8(text[static_cast<std::size_t>(code)],
                  cp437_to_unicode(static_cast<std::uint8_t>(code)));
    }
  }
};

const Utf8Table& utf8_table() {
  // Built on the first call, which the language makes safe across threads; it lives until exit, so
  // the views cp437_to_utf8() returns stay valid.
  static const Utf8Table table;  // immutable once built
  return table;
}

}  // namespace

char32_t cp437_to_unicode(std::uint8_t code) {
  // The high four bits pick the row, the low four the column: 0x82 is row 8, column 2, é.
  return kGlyphRows[code >> 4][code & 15];
}

std::string_view cp437_to_utf8(std::uint8_t code) {
  return utf8_table().text[code];
}

int unicode_to_cp437(char32_t c) {
  // Code 0 shows the same blank, so the scan below would give 0 for a space.
  if (c == U' ') return ' ';
  for (int code = 0; code < 256; ++code) {
    if (cp437_to_unicode(static_cast<std::uint8_t>(code)) == c) return code;
  }
  return -1;
}

}  // namespace pc
