#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "copydrill/console/base/break_flag.h"
#include "copydrill/console/base/fatal_place.h"
#include "copydrill/console/base/text.h"
#include "copydrill/console/base/tone_output.h"
#include "copydrill/console/input/key_reader.h"
#include "copydrill/console/input/line_editor.h"
#include "copydrill/console/input/numeric_input.h"
#include "copydrill/console/numbers/random_generator.h"
#include "copydrill/console/program/data_reader.h"
#include "copydrill/console/program/program_frame.h"
#include "copydrill/console/screen/function_keys.h"
#include "copydrill/console/screen/line_drawing.h"
#include "copydrill/console/screen/screen.h"
#include "pc/machine.h"

namespace copydrill {

// Everything the drill and the title ask of the machine, in one object: the screen and text
// output, the start and end of the run, the keyboard and numeric input, the clock, random
// numbers and the built-in data. Services that can fail take the caller's place.
class Console {
 public:
  Console(pc::Machine& machine, ToneOutput& tone, BreakFlag& break_flag,
          std::vector<Text> data_records = {});

  // Runs the program `body` between program start and its end; returns the exit status.
  int run_program(const std::function<void()>& body) { return frame_.run(body); }
  [[noreturn]] void end_program() { frame_.end_program(); }

  // --- Screen and text output ---
  void select_screen(Real mode, Real colour_flag, const Where& where = Where::current()) {
    screen_.select_screen(mode, colour_flag, where);
  }
  void clear_display() { screen_.clear_display(); }
  void place_cursor(Real row, Real column, std::optional<Real> cursor = std::nullopt,
                    const Where& where = Where::current()) {
    screen_.place_cursor(row, column, cursor, where);
  }
  void set_text_colour(Real colour, const Where& where = Where::current()) {
    screen_.set_text_colour(colour, where);
  }
  void print_text(const Text& text, Ending ending = Ending::none) {
    screen_.print_text(text, ending);
  }
  void print_value(Real value, Ending ending = Ending::none,
                   const Where& where = Where::current()) {
    screen_.print_value(value, ending, where);
  }
  void next_print_zone() { screen_.next_print_zone(); }
  int cursor_row() const { return screen_.row(); }        // 1 to 25
  int cursor_column() const { return screen_.column(); }  // 1 to the width
  void tab_to_column(Real n, const Where& where = Where::current()) {
    screen_.tab_to_column(n, where);
  }
  void print_fixed(Real value, Ending ending = Ending::none,
                   const Where& where = Where::current()) {
    screen_.print_fixed(value, ending, where);
  }
  void hide_key_line() { screen_.hide_key_line(); }
  // What the front end's title says of the program while it runs (the terminal's, the window's
  // title bar), beside its screen; empty for nothing.
  void show_in_title(const std::string& text) { machine_.set_program_title(text); }
  void blank_function_keys() { function_keys_.blank_function_keys(); }

  // --- Graphics: the title's points and lines ---
  void plot_point(float column, float row, std::uint8_t colour) {
    copydrill::plot_point(machine_.video(), column, row, colour);
  }
  void draw_line(float column1, float row1, float column2, float row2, std::uint8_t colour) {
    copydrill::draw_line(machine_.video(), column1, row1, column2, row2, colour);
  }

  // --- Keyboard and numeric input ---
  Text read_key_nowait() { return keys_.read_key_nowait(); }
  Real input_value(const Text& prompt) { return numeric_input_.input_value(prompt); }

  // --- Clock, random numbers, built-in data ---
  Text time_of_day_text() const;
  void set_random_seed(Real n, const Where& where = Where::current()) {
    random_.set_random_seed(n, where);
  }
  Real next_random() { return random_.next_random(); }
  void rewind_data() { data_.rewind_data(); }
  void read_data_item(Real& number, const Where& where = Where::current()) {
    data_.read_data_item(number, where);
  }
  void read_data_item(Text& text, const Where& where = Where::current()) {
    data_.read_data_item(text, where);
  }

  // --- Machine time: the drill and the title pace their loops by sleeping on it ---
  pc::Nanoseconds now() const { return machine_.now(); }
  // A count that moves whenever anything on the screen changes, the cursor included.
  std::uint64_t screen_generation() const { return machine_.video().generation(); }
  void sleep_until(pc::Nanoseconds deadline) { machine_.sleep_until(deadline); }
  // Sleeps until a key is waiting or the deadline passes; true when a key is waiting.
  bool wait_key_until(pc::Nanoseconds deadline) { return machine_.wait_key_until(deadline); }

 private:
  pc::Machine& machine_;
  Screen screen_;
  FunctionKeys function_keys_;
  KeyReader keys_;
  LineEditor editor_;
  NumericInput numeric_input_;
  RandomGenerator random_;
  DataReader data_;
  ProgramFrame frame_;
};

}  // namespace copydrill
