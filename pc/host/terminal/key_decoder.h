#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/keystroke.h"
#include "pc/machine_time.h"

namespace pc::host {

// What a run of terminal input bytes means to the machine.
struct TerminalInput {
  enum class Kind {
    key,                // a PC keystroke for the type-ahead buffer
    ctrl_break,         // the Ctrl-Break interrupt
    emergency_exit,     // end the program and give the terminal back
    device_attributes,  // the terminal's answer to "who are you" (primary device attributes)
  };
  Kind kind = Kind::key;
  Keystroke key;                // Kind::key
  std::vector<int> attributes;  // Kind::device_attributes: the answer's parameters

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
class KeyDecoder {
 public:
  static constexpr Nanoseconds kEscapeTimeout = milliseconds(50);
  // Longer sequences than this are no key: they are read to their end and dropped.
  static constexpr std::size_t kMaxSequence = 24;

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
  enum class State { ground, escape, sequence, linux_function_key, overlong, utf8 };

  void take(std::uint8_t byte, std::vector<TerminalInput>& out);
  void take_ground(std::uint8_t byte, std::vector<TerminalInput>& out);
  void finish_sequence(std::vector<TerminalInput>& out);
  void emit_alt(std::uint8_t byte, std::vector<TerminalInput>& out);
  void emit_key(Keystroke key, std::vector<TerminalInput>& out);
  void reset();

  KeyDecoderOptions options_;
  State state_ = State::ground;
  std::string pending_;  // bytes of the sequence in progress (starting with Esc, or UTF-8)
  std::size_t utf8_needed_ = 0;
  Nanoseconds pending_since_ = 0;
};

}  // namespace pc::host
