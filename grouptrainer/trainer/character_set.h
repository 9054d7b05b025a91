#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace grouptrainer {

// The 40 characters in teaching order; index i belongs to group i div 5.
inline constexpr std::string_view CHARSET = ".EJIQ?TYAZ,RCSO58NDP62XHF49MGU70KBL-31VW";
inline constexpr std::int16_t kGroupCount = 8;
inline constexpr std::int16_t kGroupSize = 5;
static_assert(CHARSET.size() == kGroupCount * kGroupSize);

// The dot-dash pattern of each index. The hyphen has five elements, not the usual six.
inline constexpr std::array<std::string_view, 40> patterns = {
    ".-.-.-", ".",     ".---", "..",   "--.-", "..--..", "-",     "-.--",  ".-",   "--..",
    "--..--", ".-.",   "-.-.", "...",  "---",  ".....",  "---..", "-.",    "-..",  ".--.",
    "-....",  "..---", "-..-", "....", "..-.", "....-",  "----.", "--",    "--.",  "..-",
    "--...",  "-----", "-.-",  "-...", ".-..", "-...-",  "...--", ".----", "...-", ".--",
};

// `char_index` entry of a code in its range that is not in the set.
inline constexpr std::int16_t NO_CHAR = 99;
// `char_index` covers the codes from the comma to capital Z, read at position code - 44.
inline constexpr std::uint8_t kCharIndexFirst = ',';
inline constexpr std::uint8_t kCharIndexLast = 'Z';

inline constexpr std::array<std::int16_t, kCharIndexLast - kCharIndexFirst + 1> char_index = [] {
  std::array<std::int16_t, kCharIndexLast - kCharIndexFirst + 1> table{};
  for (std::size_t code = kCharIndexFirst; code <= kCharIndexLast; ++code) {
    const std::size_t at = CHARSET.find(static_cast<char>(code));
    table[code - kCharIndexFirst] =
        at == std::string_view::npos ? NO_CHAR : static_cast<std::int16_t>(at);
  }
  return table;
}();

// The index of a character code, NO_CHAR for any code outside the set (small letters included).
constexpr std::int16_t index_of_char(std::uint8_t code) {
  if (code < kCharIndexFirst || code > kCharIndexLast) return NO_CHAR;
  return char_index[code - kCharIndexFirst];
}

}  // namespace grouptrainer
