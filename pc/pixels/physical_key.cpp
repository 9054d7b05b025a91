/*
 * Translates keys between their USB HID usage, their KeyboardEvent.code name and their PC scan
 * code by searching constant tables. Letters and digits have consecutive usages, so they sit in
 * arrays indexed by the distance from the first one; the other keys have a row each in one table
 * that serves lookups by name and by key. A scan code alone does not tell some keys apart, such as
 * the two Enters, so pc_scan_key adds the E0 flag to it.
 */
#include "pc/pixels/physical_key.h"

#include <array>

namespace pc::pixels {
namespace {

// Rows can be found by key or by name but not by scan code, since scan codes repeat: backslash and
// intl_hash are both 2Bh.
struct KeyPlace {
  PhysicalKey key;
  std::string_view code_name;  // KeyboardEvent.code
  std::uint8_t scan_code;
};

using K = PhysicalKey;
// Makes a key from a bare usage number, for keys that have no enumerator of their own: 3Bh is F2.
constexpr K at(int usage) {
  return static_cast<K>(usage);
}

// Every key with a name and a place on the PC keyboard. Letters and digits are added below.
constexpr std::array<KeyPlace, 67> kPlaces = {{
    {K::enter, "Enter", 0x1C},
    {K::escape, "Escape", 0x01},
    {K::backspace, "Backspace", 0x0E},
    {K::tab, "Tab", 0x0F},
    {K::space, "Space", 0x39},
    {K::minus, "Minus", 0x0C},
    {K::equal, "Equal", 0x0D},
    {K::bracket_left, "BracketLeft", 0x1A},
    {K::bracket_right, "BracketRight", 0x1B},
    {K::backslash, "Backslash", 0x2B},
    {K::intl_hash, "IntlHash", 0x2B},
    {K::semicolon, "Semicolon", 0x27},
    {K::quote, "Quote", 0x28},
    {K::backquote, "Backquote", 0x29},
    {K::comma, "Comma", 0x33},
    {K::period, "Period", 0x34},
    {K::slash, "Slash", 0x35},
    {K::caps_lock, "CapsLock", 0x3A},
    {at(0x3A), "F1", 0x3B},
    {at(0x3B), "F2", 0x3C},
    {at(0x3C), "F3", 0x3D},
    {at(0x3D), "F4", 0x3E},
    {at(0x3E), "F5", 0x3F},
    {at(0x3F), "F6", 0x40},
    {at(0x40), "F7", 0x41},
    {at(0x41), "F8", 0x42},
    {at(0x42), "F9", 0x43},
    {at(0x43), "F10", 0x44},
    {at(0x44), "F11", 0x57},
    {at(0x45), "F12", 0x58},
    {K::print_screen, "PrintScreen", 0x37},
    {K::scroll_lock, "ScrollLock", 0x46},
    {K::pause, "Pause", 0x45},
    {K::insert, "Insert", 0x52},
    {K::home, "Home", 0x47},
    {K::page_up, "PageUp", 0x49},
    {K::delete_key, "Delete", 0x53},
    {K::end, "End", 0x4F},
    {K::page_down, "PageDown", 0x51},
    {K::arrow_right, "ArrowRight", 0x4D},
    {K::arrow_left, "ArrowLeft", 0x4B},
    {K::arrow_down, "ArrowDown", 0x50},
    {K::arrow_up, "ArrowUp", 0x48},
    {K::num_lock, "NumLock", 0x45},
    {K::numpad_divide, "NumpadDivide", 0x35},
    {K::numpad_multiply, "NumpadMultiply", 0x37},
    {K::numpad_subtract, "NumpadSubtract", 0x4A},
    {K::numpad_add, "NumpadAdd", 0x4E},
    {K::numpad_enter, "NumpadEnter", 0x1C},
    {at(0x59), "Numpad1", 0x4F},
    {at(0x5A), "Numpad2", 0x50},
    {at(0x5B), "Numpad3", 0x51},
    {at(0x5C), "Numpad4", 0x4B},
    {at(0x5D), "Numpad5", 0x4C},
    {at(0x5E), "Numpad6", 0x4D},
    {at(0x5F), "Numpad7", 0x47},
    {at(0x60), "Numpad8", 0x48},
    {at(0x61), "Numpad9", 0x49},
    {K::numpad0, "Numpad0", 0x52},
    {K::numpad_decimal, "NumpadDecimal", 0x53},
    {K::intl_backslash, "IntlBackslash", 0x56},
    {K::control_left, "ControlLeft", 0x1D},
    {K::shift_left, "ShiftLeft", 0x2A},
    {K::alt_left, "AltLeft", 0x38},
    {K::control_right, "ControlRight", 0x1D},
    {K::shift_right, "ShiftRight", 0x36},
    {K::alt_right, "AltRight", 0x38},
}};

// Scan codes of the letters a to z and the digit row 1 to 0 by their place.
constexpr std::array<std::uint8_t, 26> kLetterScan = {
    0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17, 0x24, 0x25, 0x26, 0x32,
    0x31, 0x18, 0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C,
};
// In the same order as kLetterScan and the usages, so one index serves all three.
constexpr std::array<std::string_view, 26> kLetterNames = {
    "KeyA", "KeyB", "KeyC", "KeyD", "KeyE", "KeyF", "KeyG", "KeyH", "KeyI",
    "KeyJ", "KeyK", "KeyL", "KeyM", "KeyN", "KeyO", "KeyP", "KeyQ", "KeyR",
    "KeyS", "KeyT", "KeyU", "KeyV", "KeyW", "KeyX", "KeyY", "KeyZ"};
// Digit0 stands last because its usage, 27h, follows that of 9.
constexpr std::array<std::string_view, 10> kDigitNames = {"Digit1", "Digit2", "Digit3", "Digit4",
                                                          "Digit5", "Digit6", "Digit7", "Digit8",
                                                          "Digit9", "Digit0"};

int usage(PhysicalKey key) {
  return static_cast<int>(key);
}

}  // namespace

// Names must match exactly, including case. A name in none of the three tables gives nullopt.
std::optional<PhysicalKey> physical_key_from_code_name(std::string_view name) {
  for (std::size_t i = 0; i < kLetterNames.size(); ++i) {
    // "KeyC" is at index 2, which gives usage 04h + 2 = 06h.
    if (kLetterNames[i] == name) return at(usage(K::a) + static_cast<int>(i));
  }
  for (std::size_t i = 0; i < kDigitNames.size(); ++i) {
    if (kDigitNames[i] == name) return at(usage(K::digit1) + static_cast<int>(i));
  }
  for (const KeyPlace& place : kPlaces) {
    if (place.code_name == name) return place.key;
  }
  return std::nullopt;
}

std::string_view code_name(PhysicalKey key) {
  const int u = usage(key);
  // The 4 is the usage of K::a, so z (1Dh) gives index 25.
  if (u >= usage(K::a) && u <= usage(K::z)) return kLetterNames[static_cast<std::size_t>(u - 4)];
  if (u >= usage(K::digit1) && u <= usage(K::digit0)) {
    return kDigitNames[static_cast<std::size_t>(u - usage(K::digit1))];
  }
  for (const KeyPlace& place : kPlaces) {
    if (place.key == key) return place.code_name;
  }
  // Reached for none, the Meta keys and usages without a row.
  return {};
}

std::uint8_t pc_scan_code(PhysicalKey key) {
  const int u = usage(key);
  if (u >= usage(K::a) && u <= usage(K::z)) return kLetterScan[static_cast<std::size_t>(u - 4)];
  if (u >= usage(K::digit1) && u <= usage(K::digit0)) {
    // The digit row's scan codes run in the order of the usages: 1 is 02h and 0, nine places on,
    // is 0Bh.
    return static_cast<std::uint8_t>(0x02 + (u - usage(K::digit1)));
  }
  for (const KeyPlace& place : kPlaces) {
    if (place.key == key) return place.scan_code;
  }
  // PhysicalKeyMapper relies on this 0 to drop keys the PC lacks instead of waiting for their
  // text.
  return 0;
}

// Each key listed shares its scan code with another key, and the flag tells them apart: Home and
// keypad 7 are both 47h, the right and left Ctrl both 1Dh. A key without a place comes out as scan
// code 0 with no prefix.
ScanKey pc_scan_key(PhysicalKey key) {
  switch (key) {
    case K::control_right:
    case K::alt_right:
    case K::print_screen:
    case K::insert:
    case K::home:
    case K::page_up:
    case K::delete_key:
    case K::end:
    case K::page_down:
    case K::arrow_right:
    case K::arrow_left:
    case K::arrow_down:
    case K::arrow_up:
    case K::numpad_divide:
    case K::numpad_enter:
      return {pc_scan_code(key), true};
    default:
      return {pc_scan_code(key), false};
  }
}

}  // namespace pc::pixels
