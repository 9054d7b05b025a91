#pragma once

#include <cstdint>

#include "pc/keystroke.h"

namespace grouptrainer {

// A key as the program sees it: 0 for no key, 1 to 255 for a character code, and for a key
// without one its scan code in the high byte and 0 in the low byte (F1 is 0x3B00). Scan codes
// of 80h and more give negative codes, which the program counts as no key.
using KeyCode = std::int16_t;

inline constexpr KeyCode kNoKey = 0;

constexpr KeyCode key_code(pc::Keystroke key) {
  if (key.character != 0) return static_cast<KeyCode>(key.character);
  return static_cast<KeyCode>(static_cast<std::uint16_t>(key.scan_code << 8));
}

constexpr KeyCode extended_key_code(std::uint8_t scan_code) {
  return key_code(pc::Keystroke{0, scan_code});
}

}  // namespace grouptrainer
