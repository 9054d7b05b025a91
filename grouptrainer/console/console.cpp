/*
 * Puts the trainer's text output, key input and clock on top of the machine. Strings pass
 * character by character through put_char to teletype, which fetches the cursor from the video,
 * moves it and stores it back, so no second copy of the position is kept here. read_key and
 * read_line both draw on next_console_code, which may hold back a scan code for the following
 * call, while poll_key takes whole keystrokes from the machine. The break handler only records a
 * break in two atomics; the next call that checks them prints a message and throws ProgramEnd.
 */
#include "grouptrainer/console/console.h"

#include <algorithm>
#include <string>

#include "grouptrainer/console/program_end.h"

namespace grouptrainer {
namespace {

constexpr std::int16_t kLastRow = kScreenRows - 1;
constexpr std::int16_t kLastColumn = kScreenColumns - 1;

constexpr std::uint8_t kBell = '\a';
constexpr std::uint8_t kBackspace = '\b';
constexpr std::uint8_t kLineFeed = '\n';
constexpr std::uint8_t kCarriageReturn = '\r';
constexpr std::uint8_t kCtrlC = 3;
constexpr std::uint8_t kCtrlX = 24;
constexpr std::uint8_t kCtrlZ = 26;
constexpr std::uint8_t kDelete = 127;

constexpr const char* kBreakMessage = "^C\n";
constexpr const char* kControlCMessage = "*Control C*";

}  // namespace

Console::Console(pc::Machine& machine, Speaker& speaker)
    : machine_(machine), speaker_(speaker), break_routine_(machine_.set_break_handler([this] {
        // The count is stored before the flag, so that whoever sees the flag set also sees the
        // count that belongs to it.
        keys_before_break_.store(machine_.keys_waiting());
        break_pending_.store(true);
      })) {}

// --- Screen ---

void Console::clear_screen() {
  // A line count of 0 blanks the whole window instead of moving it, as in the PC BIOS scroll call.
  machine_.video().scroll_up(0, 0, 0, kLastRow, kLastColumn, kBlankAttribute);
}

void Console::set_cursor(std::int16_t row, std::int16_t column) {
  machine_.video().set_cursor_position(row, column);
}

CursorPosition Console::get_cursor() const {
  const pc::CursorState cursor = machine_.video().cursor();
  return {static_cast<std::int16_t>(cursor.row), static_cast<std::int16_t>(cursor.column)};
}

void Console::clear_to_eol() {
  const CursorPosition cursor = get_cursor();
  for (int column = cursor.column; column < kScreenColumns; ++column) {
    // Cells are written directly, not through teletype, so filling column 79 neither wraps nor
    // scrolls.
    machine_.video().write_cell(cursor.row, column, ' ', kBlankAttribute);
  }
}

void Console::scroll_up(std::int16_t lines, std::int16_t top, std::int16_t left,
                        std::int16_t bottom, std::int16_t right) {
  machine_.video().scroll_up(lines, top, left, bottom, right, kBlankAttribute);
}

// On the last row the text moves instead of the cursor, whose row stays 24.
void Console::line_down(CursorPosition& cursor) {
  if (cursor.row < kLastRow) {
    ++cursor.row;
  } else {
    scroll_up(1, 0, 0, kLastRow, kLastColumn);
  }
}

// Does not check for a break; callers do that first. A character written at row 24, column 79 ends
// up on row 23 after the scroll, with the cursor at row 24, column 0.
void Console::teletype(std::uint8_t c) {
  CursorPosition cursor = get_cursor();
  switch (c) {
    case kBell:
      speaker_.beep();
      return;
    case kBackspace:
      if (cursor.column > 0) --cursor.column;
      break;
    case kCarriageReturn:
      cursor.column = 0;
      break;
    case kLineFeed:
      line_down(cursor);
      break;
    default:
      machine_.video().write_character(cursor.row, cursor.column, c);
      if (cursor.column < kLastColumn) {
        ++cursor.column;
      } else {
        cursor.column = 0;
        line_down(cursor);
      }
      break;
  }
  set_cursor(cursor);
}

void Console::put_char(std::uint8_t c) {
  check_output_break();
  if (c == kLineFeed) teletype(kCarriageReturn);
  teletype(c);
}

void Console::put_string(std::string_view text) {
  // The break check runs for each character, so a break can stop a long text partway.
  for (const char c : text) put_char(c);
}

void Console::print_formatted(std::string_view format, std::initializer_list<std::int16_t> values) {
  std::string text;
  const std::int16_t* next = values.begin();
  for (std::size_t i = 0; i < format.size(); ++i) {
    // Once the values run out, "%d" is copied as it stands: "%d+%d" with only 3 gives "3+%d".
    // Surplus values are ignored. substr shortens itself at the end of the format, so a final "%"
    // is plain text.
    if (format.substr(i, 2) == "%d" && next != values.end()) {
      text += std::to_string(*next++);
      ++i;
    } else {
      text += format[i];
    }
  }
  put_string(text);
}

// --- Keyboard ---

void Console::check_break(const char* message) {
  if (break_pending_.load()) end_by_break(message);
}

void Console::check_output_break() {
  check_break(kBreakMessage);
  if (machine_.take_key_if_character(kCtrlC)) end_by_break(kBreakMessage);
}

void Console::end_by_break(const char* message) {
  // Must come before the message: put_string checks for a break at each character and would
  // otherwise come back here without end.
  break_pending_.store(false);
  put_string(message);
  throw ProgramEnd("break");
}

KeyCode Console::poll_key() {
  // As the keyboard's buffer marks a break: the keys typed before it, then no key.
  if (break_pending_.load()) {
    // With two keys typed before the break, two calls return them and later ones give kNoKey. The
    // break stays pending for a call that ends the program.
    if (keys_before_break_.load() == 0) return kNoKey;
    keys_before_break_.fetch_sub(1);
  }
  const std::optional<pc::Keystroke> key = machine_.poll_key();
  return key ? key_code(*key) : kNoKey;
}

void Console::wait_key() {
  // The first check avoids sleeping on a break that has already happened, the second catches one
  // that ended the wait. The key itself stays in the buffer.
  check_break(kBreakMessage);
  machine_.wait_key_until(pc::kForever);
  check_break(kBreakMessage);
}

// A key without a character takes two calls: F1 gives 0 with `is_scan_code` false, then 59 with it
// true. The flag is needed because 59 is also the character code of ";".
std::uint8_t Console::next_console_code(const char* break_message, bool& is_scan_code) {
  is_scan_code = pending_scan_code_.has_value();
  if (pending_scan_code_) {
    const std::uint8_t scan_code = *pending_scan_code_;
    pending_scan_code_.reset();
    return scan_code;
  }
  for (;;) {
    check_break(break_message);
    // A break wakes the wait without a key.
    if (!machine_.wait_key_until(pc::kForever)) continue;
    const pc::Keystroke key = machine_.read_key();
    if (key.character == 0) {
      pending_scan_code_ = key.scan_code;
      return 0;
    }
    return key.character;
  }
}

std::uint8_t Console::read_key(bool& is_scan_code) {
  const std::uint8_t code = next_console_code(kBreakMessage, is_scan_code);
  // A scan code of 3 is not Ctrl-C and passes through.
  if (code == kCtrlC && !is_scan_code) end_by_break(kBreakMessage);
  return code;
}

std::uint8_t Console::read_key() {
  bool is_scan_code = false;
  return read_key(is_scan_code);
}

std::int16_t Console::read_key_echo() {
  bool is_scan_code = false;
  const std::uint8_t code = read_key(is_scan_code);
  // The 0 that announces a key without a character code has nothing to show.
  if (code != 0 || is_scan_code) put_char(code);
  // Tested after the echo, so Ctrl-Z is shown too.
  if (code == kCtrlZ && !is_scan_code) return -1;
  return code;
}

// The line editor's own output leaves a Ctrl-C typed ahead to the editor, which says
// "*Control C*".
void Console::echo(std::uint8_t c) {
  check_break(kBreakMessage);
  teletype(c);
}

// Backspace only moves the cursor, so a space must overwrite the character: from column 5 the
// cursor goes to 4, the space takes it back to 5, and the last step leaves it at 4.
void Console::erase_last() {
  echo(kBackspace);
  echo(' ');
  echo(kBackspace);
}

std::optional<std::string> Console::read_line(std::size_t capacity) {
  std::string line;
  for (;;) {
    bool is_scan_code = false;
    const std::uint8_t code = next_console_code(kControlCMessage, is_scan_code);
    if (code == 0 && !is_scan_code) {
      pending_scan_code_.reset();  // a function or Alt-key: nothing to type
      continue;
    }
    switch (code) {
      case kBackspace:
      case kDelete:
        if (!line.empty()) {
          line.pop_back();
          erase_last();
        }
        break;
      case kCtrlX:
        while (!line.empty()) {
          line.pop_back();
          erase_last();
        }
        break;
      case kCarriageReturn:
      case kLineFeed:
        // Unlike the echo, put_char also looks for a Ctrl-C waiting next in the buffer; if there
        // is one, the program ends here and the line is not returned.
        put_char('\n');
        return line;
      case kCtrlZ:
        // Whatever was typed before Ctrl-Z is dropped, and no newline is written.
        return std::nullopt;
      case kCtrlC:
        // Does not return, so control cannot fall into the default case.
        end_by_break(kControlCMessage);
      default:
        // Storing and echoing go together, so that each character in `line` has one on the screen
        // for erase_last to remove.
        if (line.size() < capacity) {
          line += static_cast<char>(code);
          echo(code);
        }
        break;
    }
  }
}

TypedNumber::Kind Console::scan_int(std::int16_t& variable, std::size_t capacity) {
  const std::optional<std::string> line = read_line(capacity);
  if (!line) return TypedNumber::Kind::none;
  const TypedNumber number = scan_number(*line);
  // Callers can preset `variable` with a default, since it is written only when a valid number was
  // read.
  if (number.kind == TypedNumber::Kind::number) variable = number.value;
  return number.kind;
}

ClockTime Console::time_of_day() const {
  const pc::TimeOfDay now = machine_.time_of_day();
  return {static_cast<std::int16_t>(now.hours), static_cast<std::int16_t>(now.minutes),
          static_cast<std::int16_t>(now.seconds)};
}

}  // namespace grouptrainer
