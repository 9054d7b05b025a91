#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "pc/keyboard.h"

namespace pc::pixels {

// A key by its place on the keyboard, whatever the layout: the USB HID usage of the keyboard
// page, which SDL's scancodes are and to which the browser's KeyboardEvent.code names map one
// to one.
enum class PhysicalKey : std::uint16_t {
  none = 0,
  a = 0x04,  // the letters follow to z = 0x1D
  z = 0x1D,
  digit1 = 0x1E,  // 1 to 9 follow, then 0
  digit0 = 0x27,
  enter = 0x28,
  escape = 0x29,
  backspace = 0x2A,
  tab = 0x2B,
  space = 0x2C,
  minus = 0x2D,
  equal = 0x2E,
  bracket_left = 0x2F,
  bracket_right = 0x30,
  backslash = 0x31,
  intl_hash = 0x32,
  semicolon = 0x33,
  quote = 0x34,
  backquote = 0x35,
  comma = 0x36,
  period = 0x37,
  slash = 0x38,
  caps_lock = 0x39,
  f1 = 0x3A,  // F1 to F12 follow
  f12 = 0x45,
  print_screen = 0x46,
  scroll_lock = 0x47,
  pause = 0x48,
  insert = 0x49,
  home = 0x4A,
  page_up = 0x4B,
  delete_key = 0x4C,
  end = 0x4D,
  page_down = 0x4E,
  arrow_right = 0x4F,
  arrow_left = 0x50,
  arrow_down = 0x51,
  arrow_up = 0x52,
  num_lock = 0x53,
  numpad_divide = 0x54,
  numpad_multiply = 0x55,
  numpad_subtract = 0x56,
  numpad_add = 0x57,
  numpad_enter = 0x58,
  numpad1 = 0x59,  // 1 to 9 follow, then 0 and the decimal point
  numpad0 = 0x62,
  numpad_decimal = 0x63,
  intl_backslash = 0x64,
  control_left = 0xE0,
  shift_left = 0xE1,
  alt_left = 0xE2,
  meta_left = 0xE3,
  control_right = 0xE4,
  shift_right = 0xE5,
  alt_right = 0xE6,
  meta_right = 0xE7,
};

// The key a KeyboardEvent.code name names ("KeyA", "Digit1", "F9", "NumpadEnter", ...).
std::optional<PhysicalKey> physical_key_from_code_name(std::string_view name);
std::string_view code_name(PhysicalKey key);  // empty for keys without one here

// The PC's scan code of the key in the same place (set 1, as the keyboard BIOS reports it),
// 0 for keys the PC keyboard has no place for.
std::uint8_t pc_scan_code(PhysicalKey key);
// The key's place as the PC keyboard's make and break codes give it: the scan code and whether
// it comes behind E0 (the right Ctrl and Alt, the grey keys, the keypad's Enter and /).
ScanKey pc_scan_key(PhysicalKey key);

}  // namespace pc::pixels
