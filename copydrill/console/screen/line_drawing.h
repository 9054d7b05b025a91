#pragma once

#include <cstdint>
#include <cstdlib>

#include "pc/video.h"

namespace copydrill {

// Pixel of a real coordinate: the nearest integer, halves away from zero. Outside -32768 to
// 32767 (or not a number) it is the fatal error "Overflow".
int round_to_pixel(float coordinate);

// Walks the line from (x1, y1) to (x2, y2), both ends included, one pixel for every step along
// the longer axis. The shorter axis moves on by one when the error term (starting at half the
// longer length, rounded down, and growing by the shorter length every step) reaches the longer
// length, which is then taken off it. The direction matters: a line walked the other way may
// take other pixels, so erasing must walk it the same way.
template <typename Plot>
void trace_line(int x1, int y1, int x2, int y2, Plot&& plot) {
  const int step_x = x2 >= x1 ? 1 : -1;
  const int step_y = y2 >= y1 ? 1 : -1;
  const int length_x = std::abs(x2 - x1);
  const int length_y = std::abs(y2 - y1);
  const bool along_x = length_x >= length_y;
  const int longer = along_x ? length_x : length_y;
  const int shorter = along_x ? length_y : length_x;
  int x = x1;
  int y = y1;
  int error = longer / 2;
  plot(x, y);
  for (int i = 0; i < longer; ++i) {
    error += shorter;
    const bool side_step = error >= longer;
    if (side_step) error -= longer;
    if (along_x) {
      x += step_x;
      if (side_step) y += step_y;
    } else {
      y += step_y;
      if (side_step) x += step_x;
    }
    plot(x, y);
  }
}

// The title's graphics operations on the 320 x 200 four-colour screen. A pixel off the screen is
// not plotted. On a screen that is not in a graphics mode (a display that has only the
// monochrome text mode) they are the fatal error "Illegal function call".
void plot_point(pc::Video& video, float column, float row, std::uint8_t colour);
void draw_line(pc::Video& video, float column1, float row1, float column2, float row2,
               std::uint8_t colour);

}  // namespace copydrill
