/*
 * Builds keystrokes from characters, letters, digits and function-key numbers. Characters are
 * looked up in a table of key rows, where a key's scan code is the row's first code plus its
 * position; function and Alt-digit keys are computed from fixed start codes instead.
 */
#include "pc/keystroke.h"

#include <array>
#include <string_view>

namespace pc {
namespace {

// Rows of the US keyboard with their first scan code: unshifted and shifted characters.
struct KeyRow {
  std::uint8_t first_scan_code;
  std::string_view plain;
  std::string_view shifted;
};

// Both strings of a row must have the same length, because one index, bounded by the plain string,
// reads both.
constexpr std::array<KeyRow, 4> kRows = {{
    {0x02, "1234567890-=", "!@#$%^&*()_+"},
    {0x10, "qwertyuiop[]", "QWERTYUIOP{}"},
    {0x1E, "asdfghjkl;'`", "ASDFGHJKL:\"~"},
    {0x2B, "\\zxcvbnm,./", "|ZXCVBNM<>?"},
}};

}  // namespace

std::uint8_t printable_scan_code(char c) {
  if (c == ' ') return scan::kSpace;
  for (const KeyRow& row : kRows) {
    for (std::size_t i = 0; i < row.plain.size(); ++i) {
      if (row.plain[i] == c || row.shifted[i] == c) {
        return static_cast<std::uint8_t>(row.first_scan_code + i);
      }
    }
  }
  return 0;
}

std::uint8_t letter_scan_code(char letter) {
  const bool is_letter = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
  return is_letter ? printable_scan_code(letter) : 0;
}

Keystroke printable_key(char c) {
  return {static_cast<std::uint8_t>(c), printable_scan_code(c)};
}

Keystroke extended_key(std::uint8_t scan_code) {
  return {0, scan_code};
}

Keystroke function_key(int n) {
  // F11 and F12 do not follow F10 in the scan codes, so they count from their own base: n = 12
  // gives 0x85 + 1 = 0x86.
  if (n >= 11) return extended_key(static_cast<std::uint8_t>(scan::kF11 + (n - 11)));
  return extended_key(static_cast<std::uint8_t>(scan::kF1 + (n - 1)));
}

Keystroke alt_letter_key(char letter) {
  return extended_key(letter_scan_code(letter));
}

Keystroke alt_digit_key(int digit) {
  if (digit == 0) return extended_key(scan::kAlt0);
  return extended_key(static_cast<std::uint8_t>(scan::kAlt1 + (digit - 1)));
}

Keystroke ctrl_letter_key(char letter) {
  // Upper case first, so that 'c' and 'C' both give 'C' - 'A' + 1 = 3. The argument must be a
  // letter for the result to lie in 1 to 26.
  const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 32) : letter;
  return {static_cast<std::uint8_t>(upper - 'A' + 1), letter_scan_code(letter)};
}

}  // namespace pc
