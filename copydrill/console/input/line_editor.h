#pragma once

#include <cstddef>

#include "copydrill/console/base/text.h"
#include "copydrill/console/base/tone_output.h"
#include "copydrill/console/input/key_reader.h"
#include "copydrill/console/screen/screen.h"

namespace copydrill {

// Reads one line at the cursor with the keyboard's editing keys, echoing it on the screen.
class LineEditor {
 public:
  static constexpr std::size_t kLongestLine = 255;
  static constexpr int kTabStop = 8;  // the editor's tab stops: columns 8, 16, 24...
  static constexpr int kWarningTicks = 32;
  static constexpr int kWarningHigh = 1000;
  static constexpr int kWarningLow = 500;

  LineEditor(Screen& screen, KeyReader& keys, ToneOutput& tone);

  // Returns the line once Enter is pressed, with the cursor at column 1 of the row after it.
  // Ctrl-C (or a Ctrl-Break, which the key read reports as Ctrl-C) throws BreakRequested.
  Text read_line();

 private:
  enum class KeyResult { editing, done };

  KeyResult handle(const Text& key);
  // Stores a character at the cursor; false (after the warning) when the line is full.
  bool type_character(char character);
  void tab();
  void warn();
  // Draws the line from its start cell and puts the cursor at its place in it, scrolling the
  // window when the line runs past row 24.
  void show();
  void place(int cell, int& row, int& column) const;

  Screen& screen_;
  KeyReader& keys_;
  ToneOutput& tone_;

  Text line_;
  std::size_t cursor_ = 0;  // index in line_, 0 to its length
  bool insert_mode_ = false;
  int start_cell_ = 0;  // (row - 1) x width + (column - 1) of the line's first character
  std::size_t shown_length_ = 0;
};

}  // namespace copydrill
