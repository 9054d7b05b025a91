#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pc/keyboard.h"
#include "pc/keystroke.h"
#include "pc/machine_time.h"

namespace pc {

// A typed-in session: keys at script times, counted from the start of the run.
//   plain characters type themselves; {Enter} {Esc} {Tab} {Backspace} {Del} {Ins} {Home} {End}
//   {PgUp} {PgDn} {Left} {Right} {Up} {Down} {F1}..{F12} {Alt-A}..{Alt-Z} {Alt-0}..{Alt-9}
//   {Ctrl-A}..{Ctrl-Z} {Ctrl-Left} {Ctrl-Right} {Ctrl-Home} {Ctrl-End} {Ctrl-Break} name keys
//   (names in any case); {wait 500ms}, {wait 2s}, {wait 1.5s} move script time on; {{ is a brace.
//   {down KEY} and {up KEY} press and let go of a key: its make and break codes; a key that
//   types types then as well, as it alone types (Space a space, `a` an a, F1 its scan code).
//   KEY is a printable character (its key), a key named as above ({down Enter}, {up F9}), or
//   Space, LCtrl, RCtrl, LShift, RShift, LAlt, RAlt.
// Keys with no wait between them are typed at the same instant, in order.
struct KeyScript {
  struct CtrlBreak {
    friend bool operator==(const CtrlBreak&, const CtrlBreak&) = default;
  };
  // A make (pressed) or break code.
  struct Change {
    ScanKey key;
    bool pressed = true;
    friend bool operator==(const Change&, const Change&) = default;
  };
  struct Item {
    Nanoseconds time = 0;
    std::variant<Keystroke, CtrlBreak, Change> input;
    friend bool operator==(const Item&, const Item&) = default;
  };

  std::vector<Item> items;
  Nanoseconds end_time = 0;  // script time after the last item and wait
};

// The most keys (Ctrl-Break counted) one script may type: more than a learner types in the
// 100 hours a run lasts at most by default, and few enough for the machine to hold.
inline constexpr std::size_t kMaxScriptKeys = 1'000'000;

// A script that cannot be typed: what() is "at position N: ..." saying what is wrong there.
class KeyScriptError : public std::runtime_error {
 public:
  KeyScriptError(std::size_t position, std::size_t line, std::size_t column,
                 const std::string& what)
      : std::runtime_error(what), position_(position), line_(line), column_(column) {}
  std::size_t position() const { return position_; }  // byte offset into the script, from 0
  std::size_t line() const { return line_; }          // from 1, lines ended by LF
  std::size_t column() const { return column_; }      // byte in the line, from 1

 private:
  std::size_t position_;
  std::size_t line_;
  std::size_t column_;
};

struct KeyScriptOptions {
  // Script time may not pass this (the run's time limit): a script whose waits add up to more
  // is refused at the wait that passes it.
  Nanoseconds time_limit = std::numeric_limits<Nanoseconds>::max();
  // Line breaks (LF or CR LF) type nothing, so a script in a file can be written over lines.
  bool skip_line_breaks = false;
};

// Where a script's items go as they are read, in script order.
using KeyScriptSink = std::function<void(const KeyScript::Item&)>;

// Reads a script piece by piece as it arrives (a file, block by block), handing each item on
// as soon as it is complete: it holds no more than one key name, so a script of any length
// costs only what its items cost where they go. Throws KeyScriptError at the first mistake,
// which is found before anything after it needs reading: more than kMaxScriptKeys keys, and a
// key name longer than any there is, are refused where they pass the bound.
class KeyScriptReader {
 public:
  KeyScriptReader(const KeyScriptOptions& options, KeyScriptSink sink);

  void feed(std::string_view piece);
  // The script is complete: gives its end time (after its last item and wait).
  Nanoseconds finish();

 private:
  struct Place {
    std::size_t position = 0;
    std::size_t line = 1;
    std::size_t column = 1;
  };
  enum class State {
    ground,
    carriage_return,  // a CR that a line break skips if LF follows
    brace,            // just after '{': "{{" or a name
    name,             // inside braces
  };

  void take(char c);
  void finish_name(bool cut_short);
  // Hands on an item; a key's count toward kMaxScriptKeys is taken with `counted` (the key a
  // {down KEY} types is that one key).
  void add(const Place& at,
           const std::variant<Keystroke, KeyScript::CtrlBreak, KeyScript::Change>& input,
           bool counted = true);
  // {down KEY} or {up KEY}; false when `name` is neither.
  bool key_change(const std::string& name);
  [[noreturn]] static void refuse(const Place& at, std::string_view what);

  KeyScriptOptions options_;
  KeyScriptSink sink_;
  State state_ = State::ground;
  Place here_;     // of the next byte
  Place pending_;  // of the '{' or CR that the state waits on
  std::string name_;
  Nanoseconds time_ = 0;
  std::size_t keys_ = 0;
};

// Parses a whole script; throws KeyScriptError saying what is wrong and where.
KeyScript parse_key_script(std::string_view text, const KeyScriptOptions& options = {});

}  // namespace pc
