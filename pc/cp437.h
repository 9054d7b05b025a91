#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

// The glyph the PC's character generator shows for a character code, as Unicode. Codes 0 to 31
// and 127 are pictures too (a smiling face, a note...), never control characters: 0 and 255
// show as blanks.
char32_t cp437_to_unicode(std::uint8_t code);
// The same glyph in UTF-8.
std::string_view cp437_to_utf8(std::uint8_t code);
// The code whose glyph is `c`, or -1 when there is none.
int unicode_to_cp437(char32_t c);

}  // namespace pc
