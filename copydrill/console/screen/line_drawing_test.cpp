/*
 * Tests the drawing in layers: rounding alone, then the pixel path of trace_line without a screen,
 * then both together on a simulated video. The paths are compared pixel by pixel and in order, so
 * a change to the error term or to the direction of the walk shows up here.
 */
#include "copydrill/console/screen/line_drawing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "copydrill/console/base/fatal_error.h"

namespace copydrill {
namespace {

using Pixels = std::vector<std::pair<int, int>>;

// Collects the pixels in the order of the walk, start point first, so the comparison covers the
// order as well as the set.
Pixels traced(int x1, int y1, int x2, int y2) {
  Pixels pixels;
  trace_line(x1, y1, x2, y2, [&](int x, int y) { pixels.emplace_back(x, y); });
  return pixels;
}

TEST(RoundToPixel, HalvesGoAwayFromZero) {
  const std::vector<std::pair<float, int>> cases{
      {100.5f, 101}, {-0.5f, -1},  {100.49f, 100}, {-100.5f, -101},   {2.5f, 3},
      {-2.5f, -3},   {0.4999f, 0}, {-0.4999f, 0},  {32767.4f, 32767}, {-32768.4f, -32768},
  };
  for (const auto& [value, pixel] : cases) EXPECT_EQ(round_to_pixel(value), pixel) << value;
}

TEST(RoundToPixel, BeyondSixteenBitsIsOverflow) {
  // The first two values are the nearest halves that are refused; NaN fails both comparisons of
  // the range test and so ends up here too.
  for (float value : {32767.5f, -32768.5f, 1e9f, std::numeric_limits<float>::quiet_NaN()}) {
    try {
      round_to_pixel(value);
      ADD_FAILURE() << value << " was taken";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.kind(), ErrorKind::overflow);
    }
  }
}

TEST(TraceLine, FollowsTheErrorTermFromHalfTheLongerLength) {
  struct Case {
    int x1, y1, x2, y2;
    Pixels pixels;
  };
  // For (0, 0) to (5, 2) the error starts at 5 / 2 = 2 and grows by 2: 4 gives no side step, 6
  // steps and leaves 1, 3 does not, 5 steps and leaves 0, 2 does not. So the row changes at
  // columns 2 and 4.
  const std::vector<Case> cases{
      {0, 0, 0, 0, {{0, 0}}},
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      // The same line walked both ways takes different pixels in the middle.
      {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
      {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
      // Steep: the rows are the longer axis.
      {0, 0, 1, 3, {{0, 0}, {0, 1}, {1, 2}, {1, 3}}},
      {3, 3, 0, 0, {{3, 3}, {2, 2}, {1, 1}, {0, 0}}},
      {2, 5, 2, 2, {{2, 5}, {2, 4}, {2, 3}, {2, 2}}},
      {-2, 0, 2, -1, {{-2, 0}, {-1, 0}, {0, -1}, {1, -1}, {2, -1}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(traced(c.x1, c.y1, c.x2, c.y2), c.pixels)
        << "(" << c.x1 << ", " << c.y1 << ") to (" << c.x2 << ", " << c.y2 << ")";
  }
}

TEST(DrawLine, RoundsItsEndsAndPlotsOnlyOnTheScreen) {
  pc::Video video(pc::Adapter::colour, 4);
  // 100.5 is drawn in row 101, -0.5 in column -1 (off the screen, so not plotted).
  draw_line(video, -0.5f, 100.5f, 2.4f, 100.5f, 3);
  EXPECT_EQ(video.read_pixel(0, 101), 3);
  EXPECT_EQ(video.read_pixel(1, 101), 3);
  EXPECT_EQ(video.read_pixel(2, 101), 3);
  // The end 2.4 rounds to column 2, so column 3 stays at the background colour.
  EXPECT_EQ(video.read_pixel(3, 101), 0);
  EXPECT_EQ(video.read_pixel(0, 100), 0);
  // The last column and row of the 320 x 200 screen, to show that the edge itself is still drawn.
  plot_point(video, 319.0f, 199.0f, 2);
  plot_point(video, 320.0f, 0.0f, 2);  // off the screen: nothing
  EXPECT_EQ(video.read_pixel(319, 199), 2);
}

TEST(DrawLine, OnAScreenWithoutGraphicsIsAnIllegalFunctionCall) {
  pc::Video video(pc::Adapter::monochrome);
  video.set_mode(4);  // stays in the monochrome text mode
  for (int operation = 0; operation < 2; ++operation) {
    try {
      // The coordinates are all in range, so the overflow error, which is tested first, cannot
      // hide the one expected here.
      if (operation == 0) plot_point(video, 1.0f, 1.0f, 1);
      if (operation == 1) draw_line(video, 0.0f, 0.0f, 5.0f, 5.0f, 1);
      ADD_FAILURE() << "operation " << operation << " drew";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.kind(), ErrorKind::illegal_function_call);
    }
  }
}

}  // namespace
}  // namespace copydrill
