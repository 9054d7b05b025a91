/*
 * Turns the bytes a terminal sends after Esc into the keystroke of a PC keyboard. key_for_sequence
 * first looks up the whole sequence in kSequenceRows; when no row matches, it splits off a
 * modifier parameter and searches again for the unmodified form. Either way the row's key and the
 * modifier go to pc_key, which takes the scan code from kPcCodes. The tables are constant and
 * nothing is kept between calls, so calls need no order. Input that fits no form gives an empty
 * result.
 */
#include "pc/host/terminal/key_sequence_table.h"

#include <array>
#include <cstdint>
#include <string>

namespace pc::host {
namespace {

// The values index kPcCodes, so their order must match its rows: up is 0, f1 is 10, keypad_enter
// is 23. A key added here needs a row at the same position there and a higher kTerminalKeyCount.
enum class TerminalKey {
  up,
  down,
  right,
  left,
  home,
  end,
  insert,
  del,
  page_up,
  page_down,
  f1,
  f2,
  f3,
  f4,
  f5,
  f6,
  f7,
  f8,
  f9,
  f10,
  f11,
  f12,
  back_tab,
  keypad_enter,
};
constexpr std::size_t kTerminalKeyCount = 24;

enum class Modifier { none, shift, alt, ctrl };

// One way a terminal sends a key: the bytes after the Esc, the key, the modifier the form
// itself carries, and where it comes from. Parameterised forms ("[1;5A", "[15;2~") are the
// unmodified row plus xterm's modifier parameter.
struct SequenceRow {
  std::string_view sequence;
  TerminalKey key;
  Modifier modifier;
  std::string_view terminal;
};

using K = TerminalKey;
using M = Modifier;

// find_row returns the first match, so a sequence listed twice would never reach its second row.
constexpr std::array kSequenceRows = {
    SequenceRow{"[A", K::up, M::none, "xterm, VT220, Linux console"},
    SequenceRow{"[B", K::down, M::none, "xterm, VT220, Linux console"},
    SequenceRow{"[C", K::right, M::none, "xterm, VT220, Linux console"},
    SequenceRow{"[D", K::left, M::none, "xterm, VT220, Linux console"},
    SequenceRow{"OA", K::up, M::none, "xterm, VT220 (application cursor keys)"},
    SequenceRow{"OB", K::down, M::none, "xterm, VT220 (application cursor keys)"},
    SequenceRow{"OC", K::right, M::none, "xterm, VT220 (application cursor keys)"},
    SequenceRow{"OD", K::left, M::none, "xterm, VT220 (application cursor keys)"},
    SequenceRow{"[H", K::home, M::none, "xterm"},
    SequenceRow{"[F", K::end, M::none, "xterm"},
    SequenceRow{"OH", K::home, M::none, "xterm (application cursor keys)"},
    SequenceRow{"OF", K::end, M::none, "xterm (application cursor keys)"},
    SequenceRow{"[1~", K::home, M::none, "VT220 (Find), Linux console, tmux"},
    SequenceRow{"[4~", K::end, M::none, "VT220 (Select), Linux console, tmux"},
    SequenceRow{"[7~", K::home, M::none, "rxvt"},
    SequenceRow{"[8~", K::end, M::none, "rxvt"},
    SequenceRow{"[2~", K::insert, M::none, "xterm, VT220, Linux console"},
    SequenceRow{"[3~", K::del, M::none, "xterm, VT220, Linux console"},
    SequenceRow{"[5~", K::page_up, M::none, "xterm, VT220, Linux console"},
    SequenceRow{"[6~", K::page_down, M::none, "xterm, VT220, Linux console"},
    SequenceRow{"OP", K::f1, M::none, "xterm, VT220 (PF1)"},
    SequenceRow{"OQ", K::f2, M::none, "xterm, VT220 (PF2)"},
    SequenceRow{"OR", K::f3, M::none, "xterm, VT220 (PF3)"},
    SequenceRow{"OS", K::f4, M::none, "xterm, VT220 (PF4)"},
    SequenceRow{"[11~", K::f1, M::none, "rxvt, old xterm"},
    SequenceRow{"[12~", K::f2, M::none, "rxvt, old xterm"},
    SequenceRow{"[13~", K::f3, M::none, "rxvt, old xterm"},
    SequenceRow{"[14~", K::f4, M::none, "rxvt, old xterm"},
    SequenceRow{"[[A", K::f1, M::none, "Linux console"},
    SequenceRow{"[[B", K::f2, M::none, "Linux console"},
    SequenceRow{"[[C", K::f3, M::none, "Linux console"},
    SequenceRow{"[[D", K::f4, M::none, "Linux console"},
    SequenceRow{"[[E", K::f5, M::none, "Linux console"},
    SequenceRow{"[15~", K::f5, M::none, "xterm, rxvt"},
    SequenceRow{"[17~", K::f6, M::none, "xterm, VT220, Linux console"},
    SequenceRow{"[18~", K::f7, M::none, "xterm, VT220, Linux console"},
    SequenceRow{"[19~", K::f8, M::none, "xterm, VT220, Linux console"},
    SequenceRow{"[20~", K::f9, M::none, "xterm, VT220, Linux console"},
    SequenceRow{"[21~", K::f10, M::none, "xterm, VT220, Linux console"},
    SequenceRow{"[23~", K::f11, M::none, "xterm, VT220, Linux console"},
    SequenceRow{"[24~", K::f12, M::none, "xterm, VT220, Linux console"},
    SequenceRow{"[Z", K::back_tab, M::none, "xterm, Linux console"},
    SequenceRow{"OM", K::keypad_enter, M::none, "xterm (application keypad)"},
    // rxvt marks Shift and Ctrl in the final byte instead of a parameter.
    SequenceRow{"[a", K::up, M::shift, "rxvt"},
    SequenceRow{"[b", K::down, M::shift, "rxvt"},
    SequenceRow{"[c", K::right, M::shift, "rxvt"},
    SequenceRow{"[d", K::left, M::shift, "rxvt"},
    SequenceRow{"Oa", K::up, M::ctrl, "rxvt"},
    SequenceRow{"Ob", K::down, M::ctrl, "rxvt"},
    SequenceRow{"Oc", K::right, M::ctrl, "rxvt"},
    SequenceRow{"Od", K::left, M::ctrl, "rxvt"},
    SequenceRow{"[2^", K::insert, M::ctrl, "rxvt"},
    SequenceRow{"[3^", K::del, M::ctrl, "rxvt"},
    SequenceRow{"[5^", K::page_up, M::ctrl, "rxvt"},
    SequenceRow{"[6^", K::page_down, M::ctrl, "rxvt"},
    SequenceRow{"[7^", K::home, M::ctrl, "rxvt"},
    SequenceRow{"[8^", K::end, M::ctrl, "rxvt"},
    SequenceRow{"[11^", K::f1, M::ctrl, "rxvt"},
    SequenceRow{"[12^", K::f2, M::ctrl, "rxvt"},
    SequenceRow{"[13^", K::f3, M::ctrl, "rxvt"},
    SequenceRow{"[14^", K::f4, M::ctrl, "rxvt"},
    SequenceRow{"[15^", K::f5, M::ctrl, "rxvt"},
    SequenceRow{"[17^", K::f6, M::ctrl, "rxvt"},
    SequenceRow{"[18^", K::f7, M::ctrl, "rxvt"},
    SequenceRow{"[19^", K::f8, M::ctrl, "rxvt"},
    SequenceRow{"[20^", K::f9, M::ctrl, "rxvt"},
    SequenceRow{"[21^", K::f10, M::ctrl, "rxvt"},
    SequenceRow{"[23^", K::f11, M::ctrl, "rxvt"},
    SequenceRow{"[24^", K::f12, M::ctrl, "rxvt"},
};

// The PC's scan codes for each key: plain, with Shift, Ctrl and Alt (0: the PC has no code).
struct PcCodes {
  // The order differs from Modifier's, where alt comes before ctrl, so pc_key picks the field by
  // name and not by index.
  std::uint8_t plain, shift, ctrl, alt;
};

// A row left out would still compile: the later keys would move onto wrong codes and the end of
// the array would fill with zeros, which pc_key takes as no code.
constexpr std::array<PcCodes, kTerminalKeyCount> kPcCodes = {{
    {0x48, 0x48, 0x8D, 0x98},  // up
    {0x50, 0x50, 0x91, 0xA0},  // down
    {0x4D, 0x4D, 0x74, 0x9D},  // right
    {0x4B, 0x4B, 0x73, 0x9B},  // left
    {0x47, 0x47, 0x77, 0x97},  // home
    {0x4F, 0x4F, 0x75, 0x9F},  // end
    {0x52, 0x52, 0x92, 0xA2},  // insert
    {0x53, 0x53, 0x93, 0xA3},  // delete
    {0x49, 0x49, 0x84, 0x99},  // page up
    {0x51, 0x51, 0x76, 0xA1},  // page down
    {0x3B, 0x54, 0x5E, 0x68},  // F1 (F1 to F10 in order)
    {0x3C, 0x55, 0x5F, 0x69}, {0x3D, 0x56, 0x60, 0x6A}, {0x3E, 0x57, 0x61, 0x6B},
    {0x3F, 0x58, 0x62, 0x6C}, {0x40, 0x59, 0x63, 0x6D}, {0x41, 0x5A, 0x64, 0x6E},
    {0x42, 0x5B, 0x65, 0x6F}, {0x43, 0x5C, 0x66, 0x70}, {0x44, 0x5D, 0x67, 0x71},  // F10
    {0x85, 0x87, 0x89, 0x8B},                                                      // F11
    {0x86, 0x88, 0x8A, 0x8C},                                                      // F12
    {0x0F, 0x0F, 0x94, 0xA5},                                                      // Shift-Tab
    {0x1C, 0x1C, 0x1C, 0xA6},                                                      // keypad Enter
}};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta). The PC has one modifier a
// key: Ctrl before Alt before Shift; Ctrl with Alt, and Meta, have no codes.
std::optional<Modifier> modifier_of(int parameter) {
  // The range check cuts off Meta, whose parameters start at 9, and leaves bits from 0 to 7. So 5
  // gives bits 4, Ctrl; 6 gives bits 5, Shift with Ctrl, which ends as Ctrl; 7 gives bits 6, Alt
  // with Ctrl, which has no result.
  if (parameter < 1 || parameter > 8) return std::nullopt;
  const int bits = parameter - 1;
  const bool shift = (bits & 1) != 0, alt = (bits & 2) != 0, ctrl = (bits & 4) != 0;
  if (ctrl && alt) return std::nullopt;
  if (ctrl) return Modifier::ctrl;
  if (alt) return Modifier::alt;
  if (shift) return Modifier::shift;
  return Modifier::none;
}

std::optional<Keystroke> pc_key(TerminalKey key, Modifier modifier) {
  const PcCodes& codes = kPcCodes[static_cast<std::size_t>(key)];
  std::uint8_t scan_code = 0;
  switch (modifier) {
    case Modifier::none:
      scan_code = codes.plain;
      break;
    case Modifier::shift:
      scan_code = codes.shift;
      break;
    case Modifier::ctrl:
      scan_code = codes.ctrl;
      break;
    case Modifier::alt:
      scan_code = codes.alt;
      break;
  }
  // A combination without a code gives no keystroke at all, instead of one with scan code 0.
  if (scan_code == 0) return std::nullopt;
  // Keypad Enter yields a character besides its scan code: 13 (carriage return) plain or with
  // Shift, 10 (line feed) with Ctrl. With Alt it goes through extended_key like the other keys.
  if (key == TerminalKey::keypad_enter && modifier != Modifier::alt) {
    return Keystroke{modifier == Modifier::ctrl ? std::uint8_t{10} : std::uint8_t{13}, scan_code};
  }
  return extended_key(scan_code);
}

// Compares whole sequences, so "[1" does not find "[1~". The pointer leads into the constant table
// and stays valid after the call; null means no row.
const SequenceRow* find_row(std::string_view sequence) {
  for (const SequenceRow& row : kSequenceRows) {
    if (row.sequence == sequence) return &row;
  }
  return nullptr;
}

bool all_digits(std::string_view s) {
  // An empty text passes, which key_for_sequence needs for the absent number in "O5P"; it tests
  // the modifier for emptiness itself.
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

std::optional<Keystroke> key_for_sequence(std::string_view sequence) {
  // The whole-sequence search has to come first: forms such as "[[A" or "[7^" hold no parameter
  // and would be turned down by the split below.
  if (const SequenceRow* row = find_row(sequence)) return pc_key(row->key, row->modifier);

  // A modified form: xterm's "[<n>;<m>~" and "[1;<m>A", or the older "O<m>P".
  if (sequence.size() < 3) return std::nullopt;
  // With at least three bytes, body is never empty: "[1;5D" splits into '[', "1;5" and 'D'.
  const char intro = sequence.front();
  const char final_byte = sequence.back();
  const std::string_view body = sequence.substr(1, sequence.size() - 2);
  std::string_view number = body;
  std::string_view modifier_text;
  if (const std::size_t semicolon = body.find(';'); semicolon != std::string_view::npos) {
    number = body.substr(0, semicolon);
    modifier_text = body.substr(semicolon + 1);
  } else if (intro == 'O') {
    // "O5P" has no number, just the modifier 5, Ctrl; it ends at the row "OP", F1, with code 5Eh.
    number = {};
    modifier_text = body;
  } else {
    return std::nullopt;
  }
  // Two digits at most keep the parameter within 99, so the sum below cannot overflow. A second
  // semicolon lands in modifier_text and fails the digit test.
  if (!all_digits(number) || !all_digits(modifier_text) || modifier_text.empty() ||
      modifier_text.size() > 2) {
    return std::nullopt;
  }
  int parameter = 0;
  for (char c : modifier_text) parameter = parameter * 10 + (c - '0');
  const auto modifier = modifier_of(parameter);
  if (!modifier) return std::nullopt;

  const bool letter_final = final_byte >= 'A' && final_byte <= 'Z';
  const SequenceRow* row = nullptr;
  if (letter_final) {
    // The number only carries the modifier here.
    if (!number.empty() && number != "1") return std::nullopt;
    // Braces make a string of these two characters; parentheses would select the constructor
    // taking a count and a character. "[1;5D" thus finds "[D", left, and Ctrl makes it 73h.
    row = find_row(std::string{intro, final_byte});
    // xterm sends a modified F1-F4 as "[1;<m>P", its SS3 keys with the CSI introducer.
    if (row == nullptr && intro == '[') row = find_row(std::string{'O', final_byte});
  } else if (final_byte == '~' && intro == '[') {
    // The number names the key here, so it goes back into the search: "[15;2~" finds "[15~", F5,
    // and Shift makes it 58h.
    row = find_row(std::string{intro} + std::string{number} + final_byte);
  }
  // A row with a modifier of its own is refused, so that two modifiers are never combined.
  if (row == nullptr || row->modifier != Modifier::none) return std::nullopt;
  return pc_key(row->key, *modifier);
}

}  // namespace pc::host
