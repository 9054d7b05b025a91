#include "pc/host/terminal/key_decoder.h"

#include <algorithm>

#include "pc/cp437.h"
#include "pc/host/terminal/key_sequence_table.h"
#include "pc/utf8.h"

namespace pc::host {
namespace {

constexpr std::uint8_t kEsc = 0x1B;

bool is_parameter_or_intermediate(std::uint8_t b) {
  return b >= 0x20 && b <= 0x3F;
}
bool is_final(std::uint8_t b) {
  return b >= 0x40 && b <= 0x7E;
}
// What follows Esc to start OSC, DCS, APC, PM and SOS.
bool is_control_string_introducer(std::uint8_t b) {
  return b == ']' || b == 'P' || b == '_' || b == '^' || b == 'X';
}
constexpr std::uint8_t kBell = 0x07;
// The 8-bit forms (C1 controls) of CSI, of the strings' introducers (DCS, SOS, OSC, PM, APC)
// and of ST.
constexpr std::uint8_t kCsi8 = 0x9B;
constexpr std::uint8_t kSt8 = 0x9C;
bool is_8_bit_string_introducer(std::uint8_t b) {
  return b == 0x90 || b == 0x98 || b == 0x9D || b == 0x9E || b == 0x9F;
}
// The format effectors (Backspace to Carriage Return) may be part of a control string; other
// control bytes may not.
bool may_be_in_control_string(std::uint8_t b) {
  return b >= 0x20 || (b >= 0x08 && b <= 0x0D);
}

// The keys a single byte stands for, outside any sequence.
Keystroke key_for_byte(std::uint8_t b) {
  switch (b) {
    case 0x00:
      return extended_key(0x03);  // Ctrl-@ is Ctrl-2 on the PC
    case 0x08:
    case 0x7F:
      return Keystroke{8, scan::kBackspace};
    case 0x09:
      return Keystroke{9, scan::kTab};
    case 0x0A:
      return Keystroke{10, scan::kEnter};  // Ctrl-Enter
    case 0x0D:
      return Keystroke{13, scan::kEnter};
    case 0x1E:
      return Keystroke{0x1E, 0x07};  // Ctrl-^ is Ctrl-6
    case 0x1F:
      return Keystroke{0x1F, 0x0C};  // Ctrl-_ is Ctrl-minus
    default:
      break;
  }
  if (b >= 0x01 && b <= 0x1A) return ctrl_letter_key(static_cast<char>('A' + b - 1));
  return printable_key(static_cast<char>(b));
}

// The device-attributes answer "[?62;4c": its parameters, or nothing for another sequence.
std::optional<std::vector<int>> device_attributes(std::string_view sequence) {
  if (sequence.size() < 3 || sequence[0] != '[' || sequence[1] != '?' || sequence.back() != 'c') {
    return std::nullopt;
  }
  std::vector<int> values;
  int value = 0;
  bool digits = false;
  for (char c : sequence.substr(2, sequence.size() - 3)) {
    if (c >= '0' && c <= '9') {
      if (value < 100000) value = value * 10 + (c - '0');
      digits = true;
    } else if (c == ';') {
      values.push_back(value);
      value = 0;
      digits = false;
    } else {
      return std::nullopt;
    }
  }
  if (digits) values.push_back(value);
  return values;
}

// DECRQM's answer "[?1036;2$y": the mode and its state, or nothing for another sequence.
std::optional<std::pair<int, ModeState>> mode_report(std::string_view sequence) {
  if (sequence.size() < 7 || sequence.substr(0, 2) != "[?" || !sequence.ends_with("$y")) {
    return std::nullopt;
  }
  const std::string_view body = sequence.substr(2, sequence.size() - 4);
  const std::size_t semicolon = body.find(';');
  if (semicolon == std::string_view::npos || semicolon == 0 || semicolon > 5 ||
      body.size() != semicolon + 2 || body[semicolon + 1] < '0' || body[semicolon + 1] > '4') {
    return std::nullopt;
  }
  int mode = 0;
  for (char c : body.substr(0, semicolon)) {
    if (c < '0' || c > '9') return std::nullopt;
    mode = mode * 10 + (c - '0');
  }
  return std::pair{mode, static_cast<ModeState>(body[semicolon + 1] - '0')};
}

}  // namespace

TerminalInput key_input(Keystroke key) {
  return TerminalInput{TerminalInput::Kind::key, key, {}};
}

KeyDecoder::KeyDecoder(KeyDecoderOptions options) : options_(options) {}

std::optional<Nanoseconds> KeyDecoder::deadline() const {
  if (state_ == State::ground) return std::nullopt;
  return pending_since_ + kEscapeTimeout;
}

void KeyDecoder::reset() {
  state_ = State::ground;
  pending_.clear();
  string_begun_ = false;
  string_continuations_ = 0;
  string_st_inside_ = false;
  mouse_needed_ = 0;
}

void KeyDecoder::emit_key(Keystroke key, std::vector<TerminalInput>& out) {
  out.push_back(key_input(key));
}

void KeyDecoder::advance(Nanoseconds now, std::vector<TerminalInput>& out) {
  if (state_ == State::ground || now - pending_since_ < kEscapeTimeout) return;
  // Nothing more came: what is pending is complete as it stands, or is nothing.
  if (state_ == State::escape) {
    emit_key(Keystroke{27, scan::kEscape}, out);
  } else if (state_ == State::utf8) {
    emit_eight_bit_meta(pending_, out);  // an unfinished character is no UTF-8
  } else if (state_ == State::sequence && pending_ == "\x1bO") {
    emit_alt('O', out);  // Alt-O, not the start of an SS3 key
  } else if (state_ == State::control_string || state_ == State::control_string_escape) {
    const bool then_esc = state_ == State::control_string_escape && !string_begun_;
    end_control_string(out);
    if (then_esc) emit_key(Keystroke{27, scan::kEscape}, out);
    return;
  }
  reset();
}

void KeyDecoder::feed(std::string_view bytes, Nanoseconds now, std::vector<TerminalInput>& out) {
  advance(now, out);
  for (char c : bytes) {
    take(static_cast<std::uint8_t>(c), out);
    pending_since_ = now;
  }
}

void KeyDecoder::emit_alt(std::uint8_t byte, std::vector<TerminalInput>& out) {
  if (byte >= '0' && byte <= '9') {
    const int digit = byte - '0';
    if (options_.alt_digits_are_function_keys) {
      emit_key(function_key(digit == 0 ? 10 : digit), out);
    } else {
      emit_key(alt_digit_key(digit), out);
    }
  } else if (letter_scan_code(static_cast<char>(byte)) != 0) {
    emit_key(alt_letter_key(static_cast<char>(byte)), out);
  } else if (byte == '-') {
    emit_key(extended_key(0x82), out);
  } else if (byte == '=') {
    emit_key(extended_key(0x83), out);
  }
  // Alt with any other character has no code on the PC: dropped.
}

void KeyDecoder::emit_eight_bit_meta(std::string_view bytes, std::vector<TerminalInput>& out) {
  for (char c : bytes) {
    const auto seven_bits = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) & 0x7F);
    // Meta with a control byte or Delete has no code on the PC.
    if (seven_bits >= 0x20 && seven_bits <= 0x7E) emit_alt(seven_bits, out);
  }
}

void KeyDecoder::take_ground(std::uint8_t b, std::vector<TerminalInput>& out) {
  if (b == kEsc) {
    state_ = State::escape;
    pending_.assign(1, static_cast<char>(b));
  } else if (b == kCsi8) {
    state_ = State::sequence;
    pending_ = "\x1b[";  // read as its 7-bit form
  } else if (is_8_bit_string_introducer(b)) {
    state_ = State::control_string;
    pending_.assign(1, static_cast<char>(b));
  } else if (b >= 0x80) {
    if (utf8_length(b) == 0) {  // a stray continuation byte or no lead
      emit_eight_bit_meta(std::string(1, static_cast<char>(b)), out);
      return;
    }
    state_ = State::utf8;
    pending_.assign(1, static_cast<char>(b));
  } else if (b == static_cast<std::uint8_t>(kCtrlBreakByte)) {
    out.push_back(TerminalInput{TerminalInput::Kind::ctrl_break, {}, {}});
  } else if (b == static_cast<std::uint8_t>(kEmergencyExitByte)) {
    out.push_back(TerminalInput{TerminalInput::Kind::emergency_exit, {}, {}});
  } else {
    emit_key(key_for_byte(b), out);
  }
}

void KeyDecoder::end_control_string(std::vector<TerminalInput>& out) {
  // Nothing after the 7-bit introducer: the keys Alt-P, Alt-X ... typed, no string at all.
  const bool alt_key = !string_begun_ && pending_[0] == static_cast<char>(kEsc);
  const auto introducer = static_cast<std::uint8_t>(pending_.back());
  reset();
  if (alt_key) emit_alt(introducer, out);
}

void KeyDecoder::take_control_string(std::uint8_t b, std::vector<TerminalInput>& out) {
  if (string_continuations_ > 0) {
    if (is_utf8_continuation(b)) {
      // Part of a UTF-8 character, even as ST's byte: the character's end tells.
      if (b == kSt8) string_st_inside_ = true;
      if (--string_continuations_ == 0) string_st_inside_ = false;
      return;
    }
    // The character was cut short: it was none, and an ST in it ended the string there (an
    // eight-bit letter before the 8-bit ST); the byte is read afresh.
    const bool ended = string_st_inside_;
    string_continuations_ = 0;
    string_st_inside_ = false;
    if (ended) {
      reset();
      take_ground(b, out);
      return;
    }
  }
  if (b == kBell || b == kSt8) {
    reset();
  } else if (b == kEsc) {
    state_ = State::control_string_escape;
  } else if (!may_be_in_control_string(b)) {
    // The terminator was lost; the byte is read afresh (Ctrl-Break and the emergency exit
    // must act).
    end_control_string(out);
    take_ground(b, out);
  } else {
    string_begun_ = true;
    if (b >= 0x80) string_continuations_ = std::max<std::size_t>(utf8_length(b), 1) - 1;
  }
}

void KeyDecoder::finish_sequence(std::vector<TerminalInput>& out) {
  const std::string_view sequence = std::string_view(pending_).substr(1);
  if (auto attributes = device_attributes(sequence)) {
    out.push_back(
        TerminalInput{TerminalInput::Kind::device_attributes, {}, std::move(*attributes)});
  } else if (const auto report = mode_report(sequence)) {
    out.push_back(
        TerminalInput{TerminalInput::Kind::mode_report, {}, {}, report->first, report->second});
  } else if (const auto flags = kitty_keyboard::flags_answer(sequence)) {
    key_reports_ = true;
    TerminalInput answer{TerminalInput::Kind::key_reports, {}, {}};
    answer.flags = *flags;
    out.push_back(answer);
  } else if (const auto key_report =
                 key_reports_ ? kitty_keyboard::key_report(sequence) : std::nullopt) {
    reset();
    take_key_report(*key_report, out);
    return;
  } else if (const auto key = key_for_sequence(sequence)) {
    emit_key(*key, out);
  }
  reset();
}

void KeyDecoder::take_key_report(const kitty_keyboard::KeyReport& report,
                                 std::vector<TerminalInput>& out) {
  using Event = kitty_keyboard::KeyReport::Event;
  if (report.place.code != 0 && report.event != Event::repeat) {
    TerminalInput change{TerminalInput::Kind::key_change, {}, {}};
    change.place = report.place;
    change.pressed = report.event == Event::press;
    out.push_back(change);
  }
  type_legacy(report.legacy, out);
}

void KeyDecoder::type_legacy(std::string_view bytes, std::vector<TerminalInput>& out) {
  if (bytes.size() > 2 && bytes[0] == static_cast<char>(kEsc) &&
      (bytes[1] == '[' || bytes[1] == 'O')) {
    if (const auto key = key_for_sequence(bytes.substr(1))) emit_key(*key, out);
    return;
  }
  if (bytes.size() == 2 && bytes[0] == static_cast<char>(kEsc) &&
      static_cast<std::uint8_t>(bytes[1]) >= 0x20 && static_cast<std::uint8_t>(bytes[1]) <= 0x7E) {
    emit_alt(static_cast<std::uint8_t>(bytes[1]), out);
    return;
  }
  // The Esc key needs no timeout here: the protocol sends it as a key of its own.
  for (char c : bytes) {
    if (c == static_cast<char>(kEsc)) {
      emit_key(Keystroke{27, scan::kEscape}, out);
    } else {
      take(static_cast<std::uint8_t>(c), out);
    }
  }
}

void KeyDecoder::take(std::uint8_t b, std::vector<TerminalInput>& out) {
  switch (state_) {
    case State::ground:
      take_ground(b, out);
      return;
    case State::escape:
      take_escape(b, out);
      return;
    case State::sequence:
      take_sequence(b, out);
      return;
    case State::linux_function_key:
      take_linux_function_key(b, out);
      return;
    case State::overlong:
      take_overlong(b, out);
      return;
    case State::control_string:
      take_control_string(b, out);
      return;
    case State::control_string_escape:
      take_control_string_escape(b, out);
      return;
    case State::mouse_report:
      take_mouse_report(b, out);
      return;
    case State::utf8:
      take_utf8(b, out);
      return;
  }
}

void KeyDecoder::take_escape(std::uint8_t b, std::vector<TerminalInput>& out) {
  if (b == '[' || b == 'O') {
    state_ = State::sequence;
    pending_ += static_cast<char>(b);
  } else if (is_control_string_introducer(b)) {
    state_ = State::control_string;
    pending_ += static_cast<char>(b);
  } else if (b >= 0x20 && b <= 0x7E) {
    reset();
    emit_alt(b, out);
  } else {
    // Esc followed by a control byte or another Esc: the Esc key, then that byte afresh.
    reset();
    emit_key(Keystroke{27, scan::kEscape}, out);
    take_ground(b, out);
  }
}

void KeyDecoder::take_sequence(std::uint8_t b, std::vector<TerminalInput>& out) {
  if (pending_ == "\x1b[" && b == '[') {
    state_ = State::linux_function_key;
    pending_ += static_cast<char>(b);
  } else if (pending_ == "\x1b[" && b == 'M') {
    state_ = State::mouse_report;
    mouse_needed_ = 3;  // button and column and row, each a byte from 32 up
  } else if (is_parameter_or_intermediate(b)) {
    pending_ += static_cast<char>(b);
    if (pending_.size() > kMaxSequence) {
      state_ = State::overlong;
      pending_.clear();
    }
  } else if (is_final(b)) {
    pending_ += static_cast<char>(b);
    finish_sequence(out);
  } else {
    // A control byte, Esc, DEL or a high byte cannot continue a sequence: the sequence
    // is dropped and the byte read afresh (Ctrl-Break and the emergency exit must act).
    const bool alt_o = pending_ == "\x1bO";
    reset();
    if (alt_o) emit_alt('O', out);
    take_ground(b, out);
  }
}

void KeyDecoder::take_linux_function_key(std::uint8_t b, std::vector<TerminalInput>& out) {
  if (b >= 0x20 && b <= 0x7E) {
    pending_ += static_cast<char>(b);
    finish_sequence(out);
  } else {
    reset();
    take_ground(b, out);
  }
}

void KeyDecoder::take_overlong(std::uint8_t b, std::vector<TerminalInput>& out) {
  if (is_parameter_or_intermediate(b)) return;
  reset();
  if (!is_final(b)) take_ground(b, out);
}

void KeyDecoder::take_control_string_escape(std::uint8_t b, std::vector<TerminalInput>& out) {
  if (b == '\\') {
    reset();  // ST: the string is complete
  } else {
    // No ST: the string ended without its terminator, and this Esc starts something new.
    end_control_string(out);
    state_ = State::escape;
    pending_.assign(1, static_cast<char>(kEsc));
    take(b, out);
  }
}

void KeyDecoder::take_mouse_report(std::uint8_t b, std::vector<TerminalInput>& out) {
  if (b >= 0x20) {
    if (--mouse_needed_ == 0) reset();
  } else {
    reset();
    take_ground(b, out);
  }
}

void KeyDecoder::take_utf8(std::uint8_t b, std::vector<TerminalInput>& out) {
  if (!is_utf8_continuation(b)) {
    // An unfinished character is no UTF-8: its bytes are eight-bit Meta, this one read afresh.
    const std::string bytes = pending_;
    reset();
    emit_eight_bit_meta(bytes, out);
    take_ground(b, out);
    return;
  }
  pending_ += static_cast<char>(b);
  if (pending_.size() < utf8_length(static_cast<std::uint8_t>(pending_[0]))) return;
  const std::string bytes = pending_;
  reset();
  const auto c = decode_utf8(bytes);
  if (!c) {
    emit_eight_bit_meta(bytes, out);
    return;
  }
  // A character the PC has (its upper half) arrives as the keypad's Alt-number entry
  // would deliver it: the code with scan code 0.
  const int code = unicode_to_cp437(*c);
  if (code >= 0x80) emit_key(Keystroke{static_cast<std::uint8_t>(code), 0}, out);
}

}  // namespace pc::host
