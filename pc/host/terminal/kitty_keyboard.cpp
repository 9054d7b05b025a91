#include "pc/host/terminal/kitty_keyboard.h"

#include <array>
#include <cstdint>
#include <vector>

#include "pc/pixels/physical_key.h"
#include "pc/utf8.h"

namespace pc::host::kitty_keyboard {
namespace {

using pixels::PhysicalKey;
using K = PhysicalKey;

// The modifier bits (the parameter less 1): those xterm's parameter has too, the rest (Hyper,
// Meta, Caps Lock, Num Lock) left out.
constexpr int kShift = 1, kAlt = 2, kCtrl = 4, kXtermModifiers = 1 | 2 | 4 | 8;

// The protocol's own numbers for keys that have no character, from 57344 up.
constexpr char32_t kFirstFunctional = 57344;
constexpr char32_t kLastFunctional = 63743;

// A key the terminal sends as a legacy sequence: "CSI <final>" with a letter final, or
// "CSI <number> ~".
struct LegacyForm {
  char final_byte = 0;  // a letter, or '~'
  int number = 0;       // for '~'
};

struct FunctionalKey {
  char32_t code;
  K place;
  LegacyForm form;  // final 0: types nothing without the protocol (or, on the keypad, its text)
};

constexpr std::array kFunctionalKeys = {
    FunctionalKey{57358, K::caps_lock, {}},
    FunctionalKey{57359, K::scroll_lock, {}},
    FunctionalKey{57360, K::num_lock, {}},
    FunctionalKey{57361, K::print_screen, {}},
    FunctionalKey{57362, K::pause, {}},
    FunctionalKey{57399, K::numpad0, {}},
    FunctionalKey{57400, K::numpad1, {}},
    FunctionalKey{57401, static_cast<K>(0x5A), {}},
    FunctionalKey{57402, static_cast<K>(0x5B), {}},
    FunctionalKey{57403, static_cast<K>(0x5C), {}},
    FunctionalKey{57404, static_cast<K>(0x5D), {}},
    FunctionalKey{57405, static_cast<K>(0x5E), {}},
    FunctionalKey{57406, static_cast<K>(0x5F), {}},
    FunctionalKey{57407, static_cast<K>(0x60), {}},
    FunctionalKey{57408, static_cast<K>(0x61), {}},
    FunctionalKey{57409, K::numpad_decimal, {}},
    FunctionalKey{57410, K::numpad_divide, {}},
    FunctionalKey{57411, K::numpad_multiply, {}},
    FunctionalKey{57412, K::numpad_subtract, {}},
    FunctionalKey{57413, K::numpad_add, {}},
    FunctionalKey{57414, K::numpad_enter, {}},
    // The keypad's keys with Num Lock off: the grey keys' sequences, in the keypad's places.
    FunctionalKey{57417, static_cast<K>(0x5C), {'D'}},
    FunctionalKey{57418, static_cast<K>(0x5E), {'C'}},
    FunctionalKey{57419, static_cast<K>(0x60), {'A'}},
    FunctionalKey{57420, static_cast<K>(0x5A), {'B'}},
    FunctionalKey{57421, static_cast<K>(0x61), {'~', 5}},
    FunctionalKey{57422, static_cast<K>(0x5B), {'~', 6}},
    FunctionalKey{57423, static_cast<K>(0x5F), {'H'}},
    FunctionalKey{57424, K::numpad1, {'F'}},
    FunctionalKey{57425, K::numpad0, {'~', 2}},
    FunctionalKey{57426, K::numpad_decimal, {'~', 3}},
    FunctionalKey{57427, static_cast<K>(0x5D), {}},
    FunctionalKey{57441, K::shift_left, {}},
    FunctionalKey{57442, K::control_left, {}},
    FunctionalKey{57443, K::alt_left, {}},
    FunctionalKey{57444, K::meta_left, {}},
    FunctionalKey{57447, K::shift_right, {}},
    FunctionalKey{57448, K::control_right, {}},
    FunctionalKey{57449, K::alt_right, {}},
    FunctionalKey{57450, K::meta_right, {}},
};

const FunctionalKey* functional_key(char32_t code) {
  for (const FunctionalKey& key : kFunctionalKeys) {
    if (key.code == code) return &key;
  }
  return nullptr;
}

// The keys sent as "CSI <letter>", by the letter, and as "CSI <number> ~", by the number.
K letter_key_place(char final_byte) {
  switch (final_byte) {
    case 'A':
      return K::arrow_up;
    case 'B':
      return K::arrow_down;
    case 'C':
      return K::arrow_right;
    case 'D':
      return K::arrow_left;
    case 'E':
      return static_cast<K>(0x5D);  // the keypad's 5 with Num Lock off
    case 'F':
      return K::end;
    case 'H':
      return K::home;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<K>(static_cast<int>(K::f1) + (final_byte - 'P'));
    default:
      return K::none;
  }
}

K tilde_key_place(int number) {
  switch (number) {
    case 2:
      return K::insert;
    case 3:
      return K::delete_key;
    case 5:
      return K::page_up;
    case 6:
      return K::page_down;
    case 7:
      return K::home;
    case 8:
      return K::end;
    default:
      break;
  }
  // F1 to F12 as 11-15, 17-21, 23 and 24, as the VT220 numbered them.
  constexpr std::array<int, 12> kFunctionNumbers = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (std::size_t n = 0; n < kFunctionNumbers.size(); ++n) {
    if (kFunctionNumbers[n] == number) {
      return static_cast<K>(static_cast<int>(K::f1) + static_cast<int>(n));
    }
  }
  return K::none;
}

// The key in this place on the US layout, which is what the base layout key names.
K character_key_place(char32_t c) {
  if (c >= 'a' && c <= 'z')
    return static_cast<K>(static_cast<int>(K::a) + static_cast<int>(c - 'a'));
  if (c >= '1' && c <= '9') {
    return static_cast<K>(static_cast<int>(K::digit1) + static_cast<int>(c - '1'));
  }
  switch (c) {
    case '0':
      return K::digit0;
    case 13:
      return K::enter;
    case 27:
      return K::escape;
    case 127:
      return K::backspace;
    case 9:
      return K::tab;
    case ' ':
      return K::space;
    case '-':
      return K::minus;
    case '=':
      return K::equal;
    case '[':
      return K::bracket_left;
    case ']':
      return K::bracket_right;
    case '\\':
      return K::backslash;
    case ';':
      return K::semicolon;
    case '\'':
      return K::quote;
    case '`':
      return K::backquote;
    case ',':
      return K::comma;
    case '.':
      return K::period;
    case '/':
      return K::slash;
    default:
      return K::none;
  }
}

std::string legacy_form(LegacyForm form, int modifiers) {
  const int m = modifiers & kXtermModifiers;
  const std::string parameter = m == 0 ? "" : std::to_string(1 + m);
  if (form.final_byte == '~') {
    return "\x1b[" + std::to_string(form.number) + (m == 0 ? "" : ";" + parameter) + "~";
  }
  if (form.final_byte == 'E' || form.final_byte == 0) return {};  // nothing on the PC
  // F1 to F4 are SS3 keys unmodified, as xterm sends them.
  const bool ss3 = form.final_byte >= 'P' && form.final_byte <= 'S';
  if (m == 0) return std::string(ss3 ? "\x1bO" : "\x1b[") + form.final_byte;
  return "\x1b[1;" + parameter + form.final_byte;
}

// What Ctrl with a character key sends, as xterm has it: the letters' control codes and the
// old terminals' Ctrl-2 to Ctrl-8; other keys their character.
char32_t ctrl_character(char32_t key) {
  if (key >= 'a' && key <= 'z') return key - 'a' + 1;
  switch (key) {
    case ' ':
    case '2':
    case '@':
      return 0;
    case '3':
    case '[':
      return 27;
    case '4':
    case '\\':
      return 28;
    case '5':
    case ']':
      return 29;
    case '6':
    case '^':
    case '~':
      return 30;
    case '7':
    case '/':
    case '_':
      return 31;
    case '8':
    case '?':
      return 127;
    default:
      return key;
  }
}

std::string utf8_of(char32_t c) {
  std::string out;
  append_utf8(out, c);
  return out;
}

// The character key's legacy bytes: its text, or its control code, with Esc before for Alt.
std::string legacy_character(char32_t key, char32_t shifted, int modifiers,
                             const std::vector<char32_t>& text) {
  const std::string alt = (modifiers & kAlt) != 0 ? "\x1b" : "";
  if (key == 27) return alt + "\x1b";
  if (key == 13) return alt + "\r";
  if (key == 9) return (modifiers & kShift) != 0 ? "\x1b[Z" : alt + "\t";
  if (key == 127) return alt + ((modifiers & kCtrl) != 0 ? "\x08" : "\x7f");
  if ((modifiers & kCtrl) != 0) return alt + utf8_of(ctrl_character(key));
  if ((modifiers & (kAlt | kShift)) == kAlt) return alt + utf8_of(key);
  if (!text.empty()) {
    std::string out;
    for (char32_t c : text) append_utf8(out, c);
    return alt + out;
  }
  if ((modifiers & kShift) != 0) {
    if (shifted != 0)
      key = shifted;
    else if (key >= 'a' && key <= 'z')
      key = key - 'a' + 'A';
  }
  return alt + utf8_of(key);
}

// "97:65:97" into its numbers, empty ones 0; none when it is not numbers or has more than
// `most` of them.
std::optional<std::vector<char32_t>> numbers(std::string_view field, std::size_t most) {
  std::vector<char32_t> values(1, 0);
  for (char c : field) {
    if (c == ':') {
      if (values.size() == most) return std::nullopt;
      values.push_back(0);
    } else if (c >= '0' && c <= '9') {
      if (values.back() > 0x10FFFF) return std::nullopt;
      values.back() = values.back() * 10 + static_cast<char32_t>(c - '0');
    } else {
      return std::nullopt;
    }
  }
  return values;
}

}  // namespace

std::optional<int> flags_answer(std::string_view sequence) {
  if (sequence.size() < 4 || !sequence.starts_with("[?") || sequence.back() != 'u') {
    return std::nullopt;
  }
  const auto flags = numbers(sequence.substr(2, sequence.size() - 3), 1);
  if (!flags || sequence.size() > 8) return std::nullopt;
  return static_cast<int>((*flags)[0]);
}

std::optional<KeyReport> key_report(std::string_view sequence) {
  if (sequence.size() < 2 || sequence[0] != '[') return std::nullopt;
  const char final_byte = sequence.back();
  std::string_view body = sequence.substr(1, sequence.size() - 2);
  std::array<std::string_view, 3> fields;
  std::size_t count = 0;
  while (true) {
    if (count == fields.size()) return std::nullopt;
    const std::size_t semicolon = body.find(';');
    fields[count++] = body.substr(0, semicolon);
    if (semicolon == std::string_view::npos) break;
    body.remove_prefix(semicolon + 1);
  }
  const auto keys = numbers(fields[0], 3);
  const auto modifier_event = numbers(fields[1], 2);
  const auto text = numbers(fields[2], 32);
  if (!keys || !modifier_event || !text) return std::nullopt;
  const char32_t parameter = (*modifier_event)[0] == 0 ? 1 : (*modifier_event)[0];
  const char32_t event = modifier_event->size() > 1 ? (*modifier_event)[1] : 1;
  if (parameter > 256 || event < 1 || event > 3) return std::nullopt;
  const int modifiers = static_cast<int>(parameter - 1);

  KeyReport report;
  report.event = static_cast<KeyReport::Event>(event - 1);
  K place = K::none;
  const char32_t key = (*keys)[0];
  if (final_byte == 'u') {
    if (key == 0) return std::nullopt;
    const char32_t shifted = keys->size() > 1 ? (*keys)[1] : 0;
    const char32_t base = keys->size() > 2 && (*keys)[2] != 0 ? (*keys)[2] : key;
    std::vector<char32_t> typed;
    if (fields[2].size() > 0) {
      for (char32_t c : *text) {
        if (c >= 0x20 && c != 0x7F && c <= 0x10FFFF) typed.push_back(c);
      }
    }
    if (const FunctionalKey* functional = functional_key(key)) {
      place = functional->place;
      if (report.event != KeyReport::Event::release) {
        if (key == 57414) {
          report.legacy = (modifiers & kAlt) != 0 ? "\x1b\r" : "\r";
        } else if (functional->form.final_byte != 0 || typed.empty()) {
          report.legacy = legacy_form(functional->form, modifiers);
        } else {
          report.legacy = legacy_character(typed[0], 0, modifiers & ~kShift, typed);
        }
      }
    } else if (key >= kFirstFunctional && key <= kLastFunctional) {
      // Media keys, F13 and up, Super and Hyper's own codes: nothing on the PC.
    } else if (key > 0x10FFFF || (key < 0x20 && key != 9 && key != 13 && key != 27)) {
      return std::nullopt;
    } else {
      place = character_key_place(base);
      if (report.event != KeyReport::Event::release) {
        report.legacy = legacy_character(key, shifted, modifiers, typed);
      }
    }
  } else {
    if (fields[2].size() > 0 || keys->size() > 1) return std::nullopt;
    LegacyForm form{final_byte, 0};
    if (final_byte == '~') {
      form.number = static_cast<int>(key);
      place = tilde_key_place(form.number);
    } else {
      if (key > 1) return std::nullopt;
      place = letter_key_place(final_byte);
      if (place == K::none) return std::nullopt;
    }
    if (report.event != KeyReport::Event::release) report.legacy = legacy_form(form, modifiers);
  }
  if (place != K::none) report.place = pixels::pc_scan_key(place);
  return report;
}

}  // namespace pc::host::kitty_keyboard
