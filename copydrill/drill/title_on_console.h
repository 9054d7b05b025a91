/*
 * Lets the title animation draw, read data, take random numbers and keys, and keep time by
 * forwarding each call to the program's console. Nothing is buffered here, so the title uses up
 * the console's own data items and random numbers. The console must outlive this adapter.
 */
#pragma once

#include "copydrill/console/console.h"
#include "copydrill/title/title_animation.h"

namespace copydrill {

// The title's view of the program's console.
class TitleOnConsole final : public TitleConsole {
 public:
  explicit TitleOnConsole(Console& console) : console_(console) {}

  void plot_point(float column, float row, std::uint8_t colour) override {
    console_.plot_point(column, row, colour);
  }
  void draw_line(float column1, float row1, float column2, float row2,
                 std::uint8_t colour) override {
    console_.draw_line(column1, row1, column2, row2, colour);
  }
  void select_graphics_screen() override { console_.select_screen(1, 0); }
  void clear_display() override { console_.clear_display(); }
  float read_data_number() override {
    Real number = 0;
    console_.read_data_item(number);
    return number;
  }
  float next_random() override { return console_.next_random(); }
  // The read removes the key, so the one that ends the title does not reach the speed prompt.
  bool take_key() override { return !console_.read_key_nowait().empty(); }
  pc::Nanoseconds now() override { return console_.now(); }
  void sleep_until(pc::Nanoseconds deadline) override { console_.sleep_until(deadline); }

 private:
  Console& console_;
};

}  // namespace copydrill
