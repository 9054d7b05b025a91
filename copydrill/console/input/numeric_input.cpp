/*
 * Prompts for a number until a typed line converts to one. Each round prints the prompt, takes a
 * whole line from the editor and lets convert_input_line() judge it. A break thrown by the editor
 * passes through the loop uncaught.
 */
#include "copydrill/console/input/numeric_input.h"

#include "copydrill/console/numbers/number_reading.h"

namespace copydrill {
namespace {

std::size_t skip_blanks(std::string_view line, std::size_t p) {
  while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
  return p;
}

}  // namespace

LineNumber convert_input_line(std::string_view line) {
  const NumberReading reading = read_number(line, skip_blanks(line, 0));
  // Checked before the rest of the line, so a number too large with stray characters after it
  // counts as an overflow.
  if (reading.overflow) return {LineNumber::Result::overflow, 0};
  if (skip_blanks(line, reading.end) != line.size()) {
    return {LineNumber::Result::extra_characters, 0};
  }
  return {LineNumber::Result::number, reading.value};
}

NumericInput::NumericInput(Screen& screen, LineEditor& editor) : screen_(screen), editor_(editor) {}

Real NumericInput::input_value(const Text& prompt) {
  for (;;) {
    screen_.print_text(prompt + "? ");
    const LineNumber number = convert_input_line(editor_.read_line());
    switch (number.result) {
      case LineNumber::Result::number:
        return number.value;
      case LineNumber::Result::overflow:
        // An overflow prints two lines, this one and then the redo request.
        screen_.print_text("Overflow", Ending::line_end);
        [[fallthrough]];
      case LineNumber::Result::extra_characters:
        screen_.print_text("?Redo from start", Ending::line_end);
        break;
    }
  }
}

}  // namespace copydrill
