/*
 * Decides what each key press means to the PC. key_down settles modifiers and break keys first,
 * then function keys, the keypad and the named keys, and leaves the rest to typing_key. Many
 * presses give a keystroke at once, but a plain typing key only records its scan code and answers
 * text_follows; text() then joins the character to that code. The next key_down withdraws this, so
 * text has to be passed in before another press. Alt with keypad digits gathers a code over
 * several presses, which key_up delivers when Alt is released.
 */
#include "pc/pixels/physical_key_mapper.h"

#include "pc/cp437.h"

namespace pc::pixels {
namespace {

using K = PhysicalKey;

int usage(PhysicalKey key) {
  return static_cast<int>(key);
}

KeyAction key(Keystroke k) {
  return {KeyAction::Kind::key, k, {}};
}
KeyAction key(std::uint8_t character, std::uint8_t scan_code) {
  return key(Keystroke{character, scan_code});
}
constexpr KeyAction kNone{};

// Holds for 1 to 9; the usage of 0 comes after that of 9.
constexpr PhysicalKey digit_key(int n) {
  return static_cast<K>(static_cast<int>(K::digit1) + n - 1);
}

bool is_modifier(PhysicalKey k) {
  return usage(k) >= usage(K::control_left) && usage(k) <= usage(K::meta_right);
}

bool is_letter_key(PhysicalKey k) {
  return usage(k) >= usage(K::a) && usage(k) <= usage(K::z);
}

// The letter for a Ctrl or Alt combination: the layout's, where it is a Latin letter, else the
// one at the key's place on a US keyboard.
char combination_letter(PhysicalKey k, char32_t layout_character) {
  if (layout_character >= U'a' && layout_character <= U'z') {
    return static_cast<char>(layout_character);
  }
  // Folded to lower case, so Shift or Caps Lock does not change the combination.
  if (layout_character >= U'A' && layout_character <= U'Z') {
    return static_cast<char>(layout_character - U'A' + U'a');
  }
  if (is_letter_key(k)) return static_cast<char>('a' + (usage(k) - usage(K::a)));
  // Tells typing_key to go on to digits and punctuation.
  return 0;
}

// F1 to F10 and F11, F12 with their Shift, Ctrl and Alt scan codes.
KeyAction function_key_action(int n, KeyModifiers m) {
  if (n <= 10) {
    // Alt wins over Ctrl and Ctrl over Shift. Ctrl-F3 is 5Eh + 2 = 60h.
    const int base = m.alt ? 0x68 : m.ctrl ? 0x5E : m.shift ? 0x54 : scan::kF1;
    return key(0, static_cast<std::uint8_t>(base + n - 1));
  }
  const int base = m.alt ? 0x8B : m.ctrl ? 0x89 : m.shift ? 0x87 : scan::kF11;
  return key(0, static_cast<std::uint8_t>(base + n - 11));
}

// The cursor function of a gray key or of a keypad key without Num Lock, with Ctrl forms.
KeyAction cursor_action(std::uint8_t scan_code, KeyModifiers m) {
  if (m.alt) return kNone;
  // Shift is not looked at, so Shift-Home is the same as Home.
  if (!m.ctrl) return key(0, scan_code);
  switch (scan_code) {
    case scan::kLeft:
      return key(0, scan::kCtrlLeft);
    case scan::kRight:
      return key(0, scan::kCtrlRight);
    case scan::kEnd:
      return key(0, scan::kCtrlEnd);
    case scan::kPageDown:
      return key(0, scan::kCtrlPageDown);
    case scan::kHome:
      return key(0, scan::kCtrlHome);
    case scan::kPageUp:
      return key(0, scan::kCtrlPageUp);
    default:
      return kNone;  // Ctrl with Up, Down, Ins, Del: only enhanced-keyboard calls report them
  }
}

}  // namespace

KeyAction PhysicalKeyMapper::key_down(PhysicalKey k, KeyModifiers m, char32_t layout_character) {
  // Any press ends the wait for the previous key's text, so a key that gives a keystroke itself is
  // not typed again by its text.
  text_expected_ = false;
  // AltGr can arrive with Ctrl and Alt set as well. Left set, they would make typing_key drop the
  // key instead of waiting for its character.
  if (m.alt_graph) {
    m.alt = false;
    m.ctrl = false;
  }
  if (is_modifier(k)) return kNone;
  // Pause has a nonzero scan code and no case below, so without this test it would be taken for a
  // typing key.
  if (k == K::pause || (k == K::scroll_lock && m.ctrl))
    return {KeyAction::Kind::ctrl_break, {}, {}};

  const int u = usage(k);
  if (u >= usage(K::f1) && u <= usage(K::f12)) return function_key_action(u - usage(K::f1) + 1, m);
  if (u >= usage(K::numpad_divide) && u <= usage(K::numpad_decimal)) return keypad_key(k, m);

  switch (k) {
    case K::enter:
      if (m.alt) return {KeyAction::Kind::toggle_full_screen, {}, {}};
      return key(m.ctrl ? 0x0A : 0x0D, scan::kEnter);
    case K::escape:
      return m.alt ? kNone : key(0x1B, scan::kEscape);
    case K::backspace:
      if (m.alt) return kNone;
      return key(m.ctrl ? 0x7F : 0x08, scan::kBackspace);
    case K::tab:
      if (m.alt || m.ctrl) return kNone;
      return m.shift ? key(0, scan::kTab) : key(0x09, scan::kTab);
    case K::space:
      return key(' ', scan::kSpace);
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
      return cursor_action(pc_scan_code(k), m);
    default:
      break;
  }
  // The named keys have scan codes but type nothing; passed on, they would be answered with
  // text_follows.
  if (pc_scan_code(k) == 0 || k == K::caps_lock || k == K::num_lock || k == K::scroll_lock ||
      k == K::print_screen) {
    return kNone;
  }
  return typing_key(k, m, layout_character);
}

KeyAction PhysicalKeyMapper::typing_key(PhysicalKey k, KeyModifiers m, char32_t layout_character) {
  const std::uint8_t place = pc_scan_code(k);
  const char letter = combination_letter(k, layout_character);
  if (m.ctrl && !m.alt) {
    if (letter != 0) return key(ctrl_letter_key(letter));
    switch (k) {
      case K::backslash:
      case K::intl_hash:
        return {KeyAction::Kind::ctrl_break, {}, {}};  // as on the terminal
      case K::bracket_left:
        return key(0x1B, place);
      case K::bracket_right:
        return key(0x1D, place);
      case K::minus:
        return key(0x1F, place);
      default:
        break;
    }
    // Digits 2 and 6 have no enumerators to use as case labels.
    if (k == digit_key(6)) return key(0x1E, place);
    if (k == digit_key(2)) return key(0x00, place);  // Ctrl-2 types NUL
    return kNone;
  }
  if (m.alt && !m.ctrl) {
    if (letter != 0) return key(alt_letter_key(letter));
    const int u = usage(k);
    if (u >= usage(K::digit1) && u <= usage(K::digit0)) {
      return key(alt_digit_key(u == usage(K::digit0) ? 0 : u - usage(K::digit1) + 1));
    }
    if (k == K::minus) return key(0, 0x82);
    if (k == K::equal) return key(0, 0x83);
    return kNone;
  }
  // Ctrl and Alt together without AltGr match neither branch above and are dropped.
  if (m.alt || m.ctrl) return kNone;
  text_expected_ = true;
  text_scan_code_ = place;
  return {KeyAction::Kind::text_follows, {}, {}};
}

KeyAction PhysicalKeyMapper::keypad_key(PhysicalKey k, KeyModifiers m) {
  const std::uint8_t place = pc_scan_code(k);
  switch (k) {
    case K::numpad_enter:
      if (m.alt) return {KeyAction::Kind::toggle_full_screen, {}, {}};
      return key(m.ctrl ? 0x0A : 0x0D, scan::kEnter);
    case K::numpad_divide:
      return m.alt || m.ctrl ? kNone : key('/', place);
    case K::numpad_multiply:
      return m.alt || m.ctrl ? kNone : key('*', place);
    case K::numpad_subtract:
      return m.alt || m.ctrl ? kNone : key('-', place);
    case K::numpad_add:
      return m.alt || m.ctrl ? kNone : key('+', place);
    default:
      break;
  }
  const bool decimal = k == K::numpad_decimal;
  // Keypad 7 is 5Fh - 59h + 1 = 7. Zero is set apart because its usage follows that of 9.
  const int digit = decimal ? -1 : (k == K::numpad0 ? 0 : usage(k) - usage(K::numpad1) + 1);
  if (m.alt && !m.ctrl) {
    if (decimal) return kNone;
    // A flag of its own is needed because 0 is also a code that can be entered.
    alt_code_active_ = true;
    // Reducing at each digit gives the same result as reducing the whole number, and keeps it
    // small: 3, 30, then 300 - 256 = 44.
    alt_code_ = (alt_code_ * 10 + digit) % 256;
    return kNone;
  }
  // Shift reverses Num Lock, so digits come when exactly one of the two is on.
  if (!m.ctrl && m.num_lock != m.shift) {
    return decimal ? key('.', place) : key(static_cast<std::uint8_t>('0' + digit), place);
  }
  if (digit == 5) return kNone;  // no cursor function
  // Keypad keys share scan codes with the grey cursor keys, so the same function serves both.
  return cursor_action(place, m);
}

KeyAction PhysicalKeyMapper::key_up(PhysicalKey k) {
  if ((k == K::alt_left || k == K::alt_right) && alt_code_active_) {
    const auto code = static_cast<std::uint8_t>(alt_code_);
    alt_code_active_ = false;
    alt_code_ = 0;
    // Scan code 0, since no single key typed this character.
    return key(code, 0);
  }
  return kNone;
}

// The expectation stays set, so several characters from one press each become a keystroke with the
// same scan code.
std::optional<Keystroke> PhysicalKeyMapper::text(char32_t c) {
  if (!text_expected_) return std::nullopt;
  const int code = unicode_to_cp437(c);
  // Characters without a code must come back below 20h to be dropped here. DEL is tested by
  // character, as 7Fh lies above that limit.
  if (code < 0x20 || c < 0x20 || c == 0x7F) return std::nullopt;
  std::uint8_t scan_code = text_scan_code_;
  if (scan_code == 0 && code < 0x80) scan_code = printable_scan_code(static_cast<char>(code));
  return Keystroke{static_cast<std::uint8_t>(code), scan_code};
}

}  // namespace pc::pixels
