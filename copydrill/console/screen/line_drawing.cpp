/*
 * Draws points and lines given in real coordinates: the coordinates are rounded first, then the
 * mode is checked, then pixels are plotted. A coordinate out of range is therefore an overflow
 * even on a screen without graphics. Lines go through trace_line, which calls back for each pixel.
 */
#include "copydrill/console/screen/line_drawing.h"

#include <cmath>

#include "copydrill/console/base/fatal_error.h"

namespace copydrill {
namespace {

// Where the title stops when its graphics fail: one stable place per operation.
constexpr std::uint32_t kPlaceRound = 0x1E00'0010;
constexpr std::uint32_t kPlacePlotPoint = 0x1E00'0020;
constexpr std::uint32_t kPlaceDrawLine = 0x1E00'0030;

void require_graphics(const pc::Video& video, std::uint32_t place) {
  if (!pc::Video::is_graphics_mode(video.mode())) {
    throw FatalError(ErrorKind::illegal_function_call, place);
  }
}

}  // namespace

int round_to_pixel(float coordinate) {
  // The negated test also catches NaN.
  if (!(coordinate > -32768.5f && coordinate < 32767.5f)) {
    throw FatalError(ErrorKind::overflow, kPlaceRound);
  }
  // lround takes halves away from zero, so -0.5 gives -1. That is why the limits above leave out
  // -32768.5, which would give -32769.
  return static_cast<int>(std::lround(coordinate));
}

void plot_point(pc::Video& video, float column, float row, std::uint8_t colour) {
  const int x = round_to_pixel(column);
  const int y = round_to_pixel(row);
  require_graphics(video, kPlacePlotPoint);
  video.plot(x, y, colour);
}

void draw_line(pc::Video& video, float column1, float row1, float column2, float row2,
               std::uint8_t colour) {
  const int x1 = round_to_pixel(column1);
  const int y1 = round_to_pixel(row1);
  const int x2 = round_to_pixel(column2);
  const int y2 = round_to_pixel(row2);
  require_graphics(video, kPlaceDrawLine);
  trace_line(x1, y1, x2, y2, [&](int x, int y) { video.plot(x, y, colour); });
}

}  // namespace copydrill
