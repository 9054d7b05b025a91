/*
 * Edits one line in memory and redraws it after each key. read_line() notes the cell where the
 * cursor stands, then loops: wait for a key, let handle() change the line, the cursor index and
 * the insert mode, and let show() bring the screen into step. Cells are counted through the whole
 * window, so a line may run over several rows, and start_cell_ moves up with the text when the
 * window scrolls. Enter ends the loop; a break leaves it as an exception.
 */
#include "copydrill/console/input/line_editor.h"

#include <algorithm>

#include "copydrill/console/base/fatal_error.h"
#include "pc/keystroke.h"

namespace copydrill {
namespace {

// Control characters with a meaning in the editor.
constexpr char kCtrlB = 2;
constexpr char kCtrlC = 3;
constexpr char kCtrlE = 5;
constexpr char kCtrlF = 6;
constexpr char kBackspace = '\b';
constexpr char kTab = '\t';
constexpr char kCtrlK = 11;
constexpr char kCtrlL = 12;
constexpr char kEnter = '\r';
constexpr char kCtrlN = 14;
constexpr char kCtrlR = 18;
constexpr char kEscape = 27;

}  // namespace

LineEditor::LineEditor(Screen& screen, KeyReader& keys, ToneOutput& tone)
    : screen_(screen), keys_(keys), tone_(tone) {}

// Cells count from 0, rows and columns from 1: at width 80, cell 1914 is row 24, column 75.
void LineEditor::place(int cell, int& row, int& column) const {
  const int width = screen_.width();
  row = cell / width + 1;
  column = cell % width + 1;
}

void LineEditor::show() {
  const int width = screen_.width();
  const int window_cells = Screen::kWindowRows * width;
  // The cell after the last character must be inside the window too: the cursor may stand there.
  while (start_cell_ + static_cast<int>(line_.size()) >= window_cells && start_cell_ >= width) {
    // With a line begun at cell 1914 of 1920, the sixth character makes the sum 1920, so the
    // window scrolls and the start becomes 1834. A line that starts in row 1 is scrolled no
    // further, which keeps start_cell_ from going below 0.
    screen_.scroll_window();
    start_cell_ -= width;
  }
  int row = 0;
  int column = 0;
  // Runs to the longer of the old and new lengths, so that blanks cover characters just deleted.
  for (std::size_t i = 0; i < std::max(line_.size(), shown_length_); ++i) {
    place(start_cell_ + static_cast<int>(i), row, column);
    const char c = i < line_.size() ? line_[i] : ' ';
    screen_.put_character(row, column, static_cast<std::uint8_t>(c));
  }
  shown_length_ = line_.size();
  place(start_cell_ + static_cast<int>(cursor_), row, column);
  screen_.move_cursor(row, column);
}

void LineEditor::warn() {
  tone_.queue_tone(kWarningHigh, kWarningTicks);
  tone_.queue_tone(kWarningLow, kWarningTicks);
}

bool LineEditor::type_character(char character) {
  // Overwriting inside the line adds nothing, so it still works when the line holds 255
  // characters.
  const bool lengthens = insert_mode_ || cursor_ == line_.size();
  if (lengthens && line_.size() >= kLongestLine) {
    warn();
    return false;
  }
  if (lengthens) {
    line_.insert(cursor_, 1, character);
  } else {
    line_[cursor_] = character;
  }
  ++cursor_;
  return true;
}

void LineEditor::tab() {
  int row = 0;
  int column = 0;
  place(start_cell_ + static_cast<int>(cursor_), row, column);
  // From column 3, 5 blanks lead to column 8; from column 8 itself, 8 lead to 16.
  const int blanks = kTabStop - column % kTabStop;
  for (int i = 0; i < blanks; ++i) {
    // Stops at the first refusal, so a full line gives one warning, not one per blank.
    if (!type_character(' ')) return;
  }
}

LineEditor::KeyResult LineEditor::handle(const Text& key) {
  if (key.size() == 2 && key[0] == '\0') {
    switch (static_cast<std::uint8_t>(key[1])) {
      case pc::scan::kLeft:
        if (cursor_ > 0) --cursor_;
        insert_mode_ = false;
        return KeyResult::editing;
      case pc::scan::kRight:
        if (cursor_ < line_.size()) ++cursor_;
        insert_mode_ = false;
        return KeyResult::editing;
      case pc::scan::kEnd:
        cursor_ = line_.size();
        insert_mode_ = false;
        return KeyResult::editing;
      case pc::scan::kCtrlEnd:
        line_.resize(cursor_);
        insert_mode_ = false;
        return KeyResult::editing;
      case pc::scan::kDelete:
        if (cursor_ < line_.size()) line_.erase(cursor_, 1);
        return KeyResult::editing;
      case pc::scan::kInsert:
        insert_mode_ = !insert_mode_;
        return KeyResult::editing;
      default:
        warn();
        return KeyResult::editing;
    }
  }
  const char c = key[0];
  switch (c) {
    case kCtrlC:
      throw BreakRequested();
    case kEnter:
      // read_line() ends the line from where the cursor stands; left in the middle of a long line,
      // it would land among the line's own rows.
      cursor_ = line_.size();
      insert_mode_ = false;
      return KeyResult::done;
    case kBackspace:
      if (cursor_ > 0) {
        line_.erase(cursor_ - 1, 1);
        --cursor_;
      }
      return KeyResult::editing;
    case kTab:
      tab();
      return KeyResult::editing;
    case kEscape:
      line_.clear();
      cursor_ = 0;
      insert_mode_ = false;
      return KeyResult::editing;
    case kCtrlN:
      cursor_ = line_.size();
      insert_mode_ = false;
      return KeyResult::editing;
    case kCtrlE:
      line_.resize(cursor_);
      insert_mode_ = false;
      return KeyResult::editing;
    case kCtrlR:
      insert_mode_ = !insert_mode_;
      return KeyResult::editing;
    case kCtrlB:
    case kCtrlF:
    case kCtrlK:
    case kCtrlL:
      warn();
      return KeyResult::editing;
    default:
      type_character(c);
      return KeyResult::editing;
  }
}

Text LineEditor::read_line() {
  line_.clear();
  cursor_ = 0;
  insert_mode_ = false;
  shown_length_ = 0;
  start_cell_ = (screen_.row() - 1) * screen_.width() + (screen_.column() - 1);

  for (;;) {
    screen_.show_input_cursor(true);
    const Text key = keys_.wait_for_key();
    // Hidden before the key is handled, so that a break thrown by handle() doesn't leave the
    // cursor showing.
    screen_.show_input_cursor(false);
    const KeyResult result = handle(key);
    show();
    if (result == KeyResult::done) break;
  }
  screen_.line_end();
  return line_;
}

}  // namespace copydrill
