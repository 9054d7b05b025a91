#pragma once

#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pc/keystroke.h"
#include "pc/machine_time.h"

namespace pc {

// A typed-in session: keys at script times, counted from the start of the run.
//   plain characters type themselves; {Enter} {Esc} {Tab} {Backspace} {Del} {Ins} {Home} {End}
//   {PgUp} {PgDn} {Left} {Right} {Up} {Down} {F1}..{F12} {Alt-A}..{Alt-Z} {Alt-0}..{Alt-9}
//   {Ctrl-A}..{Ctrl-Z} {Ctrl-Left} {Ctrl-Right} {Ctrl-Home} {Ctrl-End} {Ctrl-Break} name keys
//   (names in any case); {wait 500ms}, {wait 2s}, {wait 1.5s} move script time on; {{ is a brace.
// Keys with no wait between them are typed at the same instant, in order.
struct KeyScript {
  struct CtrlBreak {
    friend bool operator==(const CtrlBreak&, const CtrlBreak&) = default;
  };
  struct Item {
    Nanoseconds time = 0;
    std::variant<Keystroke, CtrlBreak> input;
    friend bool operator==(const Item&, const Item&) = default;
  };

  std::vector<Item> items;
  Nanoseconds end_time = 0;  // script time after the last item and wait
};

// A script that cannot be typed: what() is "at position N: ..." saying what is wrong there.
class KeyScriptError : public std::runtime_error {
 public:
  KeyScriptError(std::size_t position, const std::string& what)
      : std::runtime_error(what), position_(position) {}
  std::size_t position() const { return position_; }  // byte offset into the script, from 0

 private:
  std::size_t position_;
};

struct KeyScriptOptions {
  // Script time may not pass this (the run's time limit): a script whose waits add up to more
  // is refused at the wait that passes it.
  Nanoseconds time_limit = std::numeric_limits<Nanoseconds>::max();
  // Line breaks (LF or CR LF) type nothing, so a script in a file can be written over lines.
  bool skip_line_breaks = false;
};

// Parses a script; throws KeyScriptError saying what is wrong and where.
KeyScript parse_key_script(std::string_view text, const KeyScriptOptions& options = {});

}  // namespace pc
