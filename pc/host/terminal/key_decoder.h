#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/host/terminal/kitty_keyboard.h"
#include "pc/keyboard.h"
#include "pc/keystroke.h"
#include "pc/machine_time.h"

namespace pc::host {

// A private mode as the terminal reports it (DECRQM's answer).
enum class ModeState {
  not_recognised = 0,
  set = 1,
  reset = 2,
  permanently_set = 3,
  permanently_reset = 4,
};

// What a run of terminal input bytes means to the machine.
struct TerminalInput {
  enum class Kind {
    key,                // a PC keystroke for the type-ahead buffer
    ctrl_break,         // the Ctrl-Break interrupt
    emergency_exit,     // end the program and give the terminal back
    device_attributes,  // the terminal's answer to "who are you" (primary device attributes)
    mode_report,        // the terminal's answer to "is this private mode set"
    key_change,         // a key went down or up: its make or break code
    key_reports,        // the terminal's answer to "which keyboard protocol flags are set"
  };
  Kind kind = Kind::key;
  Keystroke key;                // Kind::key
  std::vector<int> attributes;  // Kind::device_attributes: the answer's parameters
  int mode = 0;                 // Kind::mode_report: the private mode
  ModeState mode_state = ModeState::not_recognised;  // and what it is
  ScanKey place{};                                   // Kind::key_change: the key
  bool pressed = false;                              // and whether it went down
  int flags = 0;                                     // Kind::key_reports: the flags set

  friend bool operator==(const TerminalInput&, const TerminalInput&) = default;
};

TerminalInput key_input(Keystroke key);

struct KeyDecoderOptions {
  // Alt-1 .. Alt-9, Alt-0 deliver F1 .. F10: every terminal passes these through, while many
  // keep F1, F10 or F11 for themselves.
  bool alt_digits_are_function_keys = true;
};

// Turns the bytes that xterm-like terminals, VT220s and the Linux console send into PC
// keystrokes with their real scan codes. A pure object: it is fed bytes with the time they
// arrived and told when time passes, so it never reads a descriptor or a clock.
//
// A lone Esc and an Alt prefix look alike (Alt-x is Esc then x): an Esc that is followed by
// nothing within kEscapeTimeout is the Esc key. Unknown or malformed sequences are dropped
// whole; a byte that cannot continue a sequence ends it and is read afresh.
//
// Characters arrive in UTF-8: one that the PC has in its upper half is that character, typed
// on purpose (é is 82h), never Alt. A high byte that is not UTF-8 comes from a terminal that
// sends Meta as the eighth bit in an eight-bit locale: it is Alt with the lower seven bits
// (F8h is Alt-X), but for the 8-bit introducers below.
//
// Terminals also send strings that are no keys: answers to queries and reports such as OSC
// (Esc ]), DCS (Esc P), APC (Esc _), PM (Esc ^) and SOS (Esc X), each ended by ST (Esc \) or
// BEL, and the X10 mouse report (Esc [ M and three bytes). They are dropped whole, however
// long. A string whose terminator was lost ends when nothing arrives for kEscapeTimeout, or at
// a control byte that cannot be in it (which is read afresh, so Ctrl-Break and the emergency
// exit still act). Esc P and Esc X followed by nothing are Alt-P and Alt-X.
//
// An eight-bit terminal may send the 8-bit forms (C1 controls): CSI 9Bh, and DCS 90h, SOS 98h,
// OSC 9Dh, PM 9Eh and APC 9Fh with strings ended by ST 9Ch too. They are read as their 7-bit
// forms: as Meta they would be Alt with a control byte, which has no code on the PC. In UTF-8
// these bytes only continue characters, so a lone one is no character there either; in a
// string, 9Ch that continues a character is part of it, unless the character is cut short.
//
// Once the terminal has answered the kitty keyboard protocol's query (kitty_keyboard.h), its
// reports of every key are read too: a press gives the key's make code and then what the key
// types, read from the bytes it sends without the protocol (so every key is exactly what it is
// in any other terminal); a release gives its break code; a repeat types again.
class KeyDecoder {
 public:
  static constexpr Nanoseconds kEscapeTimeout = milliseconds(50);
  // Longer sequences than this are neither key nor answer: they are read to their end and
  // dropped. Keys are short, but device-attribute answers run to 40 bytes and more.
  static constexpr std::size_t kMaxSequence = 256;

  // Ctrl-\ raises Ctrl-Break; Ctrl-] is the emergency exit. Both are sent by every terminal
  // and mean nothing to either program.
  static constexpr char kCtrlBreakByte = 0x1C;
  static constexpr char kEmergencyExitByte = 0x1D;

  explicit KeyDecoder(KeyDecoderOptions options = {});

  // Bytes that arrived at `now`; appends what they complete (after what the time that passed
  // before them completed).
  void feed(std::string_view bytes, Nanoseconds now, std::vector<TerminalInput>& out);
  // Time has passed until `now`: a pending lone Esc whose timeout ran out becomes the Esc key.
  void advance(Nanoseconds now, std::vector<TerminalInput>& out);
  // When advance() next has something to decide, if anything is pending.
  std::optional<Nanoseconds> deadline() const;

 private:
  enum class State {
    ground,
    escape,
    sequence,
    linux_function_key,
    overlong,
    utf8,
    control_string,         // inside OSC, DCS, APC, PM or SOS
    control_string_escape,  // Esc inside a control string: ST if a backslash follows
    mouse_report,           // the three bytes after Esc [ M
  };

  // One byte, by the state it arrives in: a step for each.
  void take(std::uint8_t byte, std::vector<TerminalInput>& out);
  void take_ground(std::uint8_t byte, std::vector<TerminalInput>& out);
  void take_escape(std::uint8_t byte, std::vector<TerminalInput>& out);
  void take_sequence(std::uint8_t byte, std::vector<TerminalInput>& out);
  void take_linux_function_key(std::uint8_t byte, std::vector<TerminalInput>& out);
  void take_overlong(std::uint8_t byte, std::vector<TerminalInput>& out);
  void take_control_string(std::uint8_t byte, std::vector<TerminalInput>& out);
  void take_control_string_escape(std::uint8_t byte, std::vector<TerminalInput>& out);
  void take_mouse_report(std::uint8_t byte, std::vector<TerminalInput>& out);
  void take_utf8(std::uint8_t byte, std::vector<TerminalInput>& out);
  void end_control_string(std::vector<TerminalInput>& out);
  // A key's press, repeat or release as the keyboard protocol reports it.
  void take_key_report(const kitty_keyboard::KeyReport& report, std::vector<TerminalInput>& out);
  // The bytes a key sends without the protocol, read as they would be.
  void type_legacy(std::string_view bytes, std::vector<TerminalInput>& out);
  void finish_sequence(std::vector<TerminalInput>& out);
  void emit_alt(std::uint8_t byte, std::vector<TerminalInput>& out);
  void emit_eight_bit_meta(std::string_view bytes, std::vector<TerminalInput>& out);
  void emit_key(Keystroke key, std::vector<TerminalInput>& out);
  void reset();

  KeyDecoderOptions options_;
  State state_ = State::ground;
  std::string pending_;        // bytes of the sequence in progress (starting with Esc, or UTF-8)
  bool string_begun_ = false;  // the control string has a byte after its introducer
  std::size_t string_continuations_ = 0;  // of a UTF-8 character in the string, still to come
  bool string_st_inside_ = false;         // and among those that came, ST's byte
  std::size_t mouse_needed_ = 0;          // bytes of the mouse report still to come
  Nanoseconds pending_since_ = 0;
  bool key_reports_ = false;  // the terminal speaks the keyboard protocol
};

}  // namespace pc::host
