#pragma once

#include <cstdint>

namespace pc {

// One key as the keyboard BIOS delivers it: a character code, or 0 and a scan code for keys
// without one (function keys, cursor keys, Alt combinations).
struct Keystroke {
  std::uint8_t character = 0;
  std::uint8_t scan_code = 0;

  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};

// PC scan codes of the keys without a character code.
namespace scan {
inline constexpr std::uint8_t kEscape = 0x01;
inline constexpr std::uint8_t kBackspace = 0x0E;
inline constexpr std::uint8_t kTab = 0x0F;
inline constexpr std::uint8_t kEnter = 0x1C;
inline constexpr std::uint8_t kSpace = 0x39;
inline constexpr std::uint8_t kF1 = 0x3B;  // F1 to F10 follow in order
inline constexpr std::uint8_t kF10 = 0x44;
inline constexpr std::uint8_t kHome = 0x47;
inline constexpr std::uint8_t kUp = 0x48;
inline constexpr std::uint8_t kPageUp = 0x49;
inline constexpr std::uint8_t kLeft = 0x4B;
inline constexpr std::uint8_t kRight = 0x4D;
inline constexpr std::uint8_t kEnd = 0x4F;
inline constexpr std::uint8_t kDown = 0x50;
inline constexpr std::uint8_t kPageDown = 0x51;
inline constexpr std::uint8_t kInsert = 0x52;
inline constexpr std::uint8_t kDelete = 0x53;
inline constexpr std::uint8_t kCtrlLeft = 0x73;
inline constexpr std::uint8_t kCtrlRight = 0x74;
inline constexpr std::uint8_t kCtrlEnd = 0x75;
inline constexpr std::uint8_t kCtrlPageDown = 0x76;
inline constexpr std::uint8_t kCtrlHome = 0x77;
inline constexpr std::uint8_t kAlt1 = 0x78;  // Alt-1 to Alt-9, then Alt-0 at 0x81
inline constexpr std::uint8_t kAlt0 = 0x81;
inline constexpr std::uint8_t kCtrlPageUp = 0x84;
inline constexpr std::uint8_t kF11 = 0x85;
inline constexpr std::uint8_t kF12 = 0x86;
}  // namespace scan

// Scan code of the key that carries a letter (either case), 0 for anything else.
std::uint8_t letter_scan_code(char letter);
// Scan code of the US-layout key that types the printable ASCII character c, 0 if none.
std::uint8_t printable_scan_code(char c);

// Keystroke constructors for the usual keys.
Keystroke printable_key(char c);
Keystroke extended_key(std::uint8_t scan_code);
Keystroke function_key(int n);  // F1 to F12
Keystroke alt_letter_key(char letter);
Keystroke alt_digit_key(int digit);
Keystroke ctrl_letter_key(char letter);

}  // namespace pc
