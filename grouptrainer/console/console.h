#pragma once

#include <atomic>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "grouptrainer/console/key_code.h"
#include "grouptrainer/console/number_text.h"
#include "grouptrainer/console/speaker.h"
#include "pc/machine.h"

namespace grouptrainer {

inline constexpr std::int16_t kScreenRows = 25;
inline constexpr std::int16_t kScreenColumns = 80;
inline constexpr std::uint8_t kBlankAttribute = 0x07;  // light grey on black

struct CursorPosition {
  std::int16_t row = 0;
  std::int16_t column = 0;
  friend bool operator==(const CursorPosition&, const CursorPosition&) = default;
};

struct ClockTime {
  std::int16_t hours = 0;
  std::int16_t minutes = 0;
  std::int16_t seconds = 0;
};

// The screen, keyboard and clock services of the group trainer, over the machine: an 80 x 25
// text screen written light grey on black, teletype output, key polling with 16-bit key codes,
// line input, and the time of day.
//
// Break handling: Ctrl-Break (and Ctrl-C where the system's console input reads it) ends the
// program with ProgramEnd at the next console input or output, after "^C" and a newline;
// `read_line` writes "*Control C*" instead. Console output also takes a Ctrl-C that waits first
// in the type-ahead buffer, as the system does, and ends the program the same way; one that
// `poll_key` reads first is just a key.
class Console {
 public:
  Console(pc::Machine& machine, Speaker& speaker);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  // --- Screen ---
  // Blanks the whole screen; the cursor does not move.
  void clear_screen();
  void set_cursor(std::int16_t row, std::int16_t column);
  void set_cursor(CursorPosition position) { set_cursor(position.row, position.column); }
  CursorPosition get_cursor() const;
  // Blanks from the cursor to the end of its row; the cursor does not move.
  void clear_to_eol();
  // Moves the window's contents up by `lines`, blanking the rows freed at its bottom.
  void scroll_up(std::int16_t lines, std::int16_t top, std::int16_t left, std::int16_t bottom,
                 std::int16_t right);
  // Writes at the cursor and moves it like a teletype: printable characters advance (column 79
  // wraps to the next row), CR goes to column 0, backspace one column left without erasing, BEL
  // beeps; the newline (10) is a carriage return and a line feed. A move down from row 24
  // scrolls the whole screen.
  void put_char(std::uint8_t c);
  void put_char(char c) { put_char(static_cast<std::uint8_t>(c)); }
  void put_string(std::string_view text);
  // Writes `format` with each "%d" replaced by the next value as a signed decimal number.
  void print_formatted(std::string_view format, std::initializer_list<std::int16_t> values);

  // --- Keyboard ---
  // The next key's code, or kNoKey at once when none is waiting.
  KeyCode poll_key();
  // Sleeps until a key is waiting (or a break ends the program).
  void wait_key();
  // Waits for a key without echo: its character code, or 0 and then its scan code at the next
  // call. Ctrl-C ends the program.
  std::uint8_t read_key();
  // As `read_key`, echoing the code at the cursor as `put_char` does; Ctrl-Z gives -1.
  std::int16_t read_key_echo();
  // Reads a line with echo. Backspace and Delete erase the last character, Ctrl-X the whole
  // line, Enter or line feed ends it (written as a newline), Ctrl-Z ends the input (nullopt),
  // Ctrl-C writes "*Control C*" and ends the program; any other code, control codes included,
  // is stored and echoed with `put_char`. Keys without a character code type nothing. The line
  // holds at most `capacity` characters: further keys are neither stored nor echoed.
  std::optional<std::string> read_line(std::size_t capacity);
  // Reads a line and stores its number in `variable`; no number, a number out of range or end
  // of input leave it. Says which it was (end of input counts as no number).
  TypedNumber::Kind scan_int(std::int16_t& variable, std::size_t capacity);

  // --- Clock ---
  ClockTime time_of_day() const;
  // Machine time, for the history's record of the session.
  pc::Nanoseconds now() const { return machine_.now(); }

  Speaker& speaker() { return speaker_; }

 private:
  void teletype(std::uint8_t c);
  void line_down(CursorPosition& cursor);
  // Ends the program if a Ctrl-Break is pending.
  void check_break(const char* message);
  // Console output: as check_break, and a Ctrl-C first in the type-ahead buffer is a break too.
  void check_output_break();
  // The echo of `read_line`.
  void echo(std::uint8_t c);
  void erase_last();
  [[noreturn]] void end_by_break(const char* message);
  // The system's console input: a character code, or 0 and then the scan code at the next call.
  std::uint8_t next_console_code(const char* break_message, bool& is_scan_code);
  std::uint8_t read_key(bool& is_scan_code);

  pc::Machine& machine_;
  Speaker& speaker_;
  std::atomic<bool> break_pending_{false};
  std::atomic<std::size_t> keys_before_break_{0};  // still to be read when a break is pending
  std::optional<std::uint8_t> pending_scan_code_;
  pc::InstalledHandler break_routine_;  // last: goes first, while the rest is still there
};

}  // namespace grouptrainer
