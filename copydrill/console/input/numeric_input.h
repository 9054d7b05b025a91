#pragma once

#include <string_view>

#include "copydrill/console/base/text.h"
#include "copydrill/console/input/line_editor.h"
#include "copydrill/console/screen/screen.h"

namespace copydrill {

// What a typed line holds as a number.
struct LineNumber {
  enum class Result { number, extra_characters, overflow };
  Result result = Result::number;
  Real value = 0;
};

// Blanks and tabs around one number, and nothing else; an empty line is 0.
LineNumber convert_input_line(std::string_view line);

// The numeric prompt: the prompt, "? ", a line; "?Redo from start" (after "Overflow" for a
// number too large) and the prompt again until the line holds one number.
class NumericInput {
 public:
  NumericInput(Screen& screen, LineEditor& editor);
  Real input_value(const Text& prompt);

 private:
  Screen& screen_;
  LineEditor& editor_;
};

}  // namespace copydrill
