/*
 * Checks the title animation at two levels: single frame passes drawn on a bare video, and the
 * whole title run on a simulated machine. The frame tests start from loaded_title and call
 * frame_pass themselves, reading angle, scale, coordinates and pixels between passes. The RunTitle
 * tests hand a SimTitleConsole to run_title; it supplies the model numbers, repeatable random
 * numbers, keys and time, and counts what was asked of it. The model must be loaded before the
 * first pass, and each pass erases from the positions the one before it left.
 */
#include "copydrill/title/title_animation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include "copydrill/console/base/fatal_error.h"
#include "copydrill/console/screen/line_drawing.h"
#include "copydrill/testing/title_model_check.h"
#include "copydrill/testing/title_picture.h"
#include "copydrill/testing/video_graphics.h"
#include "pc/sim/sim_machine.h"

namespace copydrill {
namespace {

using pc::milliseconds;
using pc::Nanoseconds;

// Flattens the records into x, y, z for vertex 1, then vertex 2 and so on, the order load_vertices
// reads. Vertex v therefore has its x at index 3 * (v - 1). Parse problems are dropped here, and
// such a record counts as three zeros.
std::vector<float> model_numbers() {
  std::vector<std::string> problems;
  std::vector<float> numbers;
  for (const TitleVertex& v : parse_title_vertex_records(title_vertex_records(), problems)) {
    numbers.insert(numbers.end(),
                   {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)});
  }
  return numbers;
}

// A title with the model loaded, as after its set-up.
TitleAnimation loaded_title() {
  TitleAnimation title;
  title.set_up();
  const std::vector<float> numbers = model_numbers();
  std::size_t next = 0;
  // at() throws if the loader asks for more than the 168 numbers of the 56 vertices.
  title.load_vertices([&] { return numbers.at(next++); });
  return title;
}

// With colour 2 as the ground, pixels an erase sets to 0 can be told from pixels nothing has
// touched.
void fill(pc::Video& video, std::uint8_t colour) {
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) video.plot(x, y, colour);
  }
}

std::set<std::pair<int, int>> pixels_of_colour(const pc::VideoSnapshot& screen, int colour) {
  std::set<std::pair<int, int>> pixels;
  for (int y = 0; y < screen.pixel_height; ++y) {
    for (int x = 0; x < screen.pixel_width; ++x) {
      if (screen.pixel(x, y) == colour) pixels.emplace(x, y);
    }
  }
  return pixels;
}

const auto no_key = [] { return false; };

// Pass n draws with scale 0.01 + 0.015 * (n - 1) and angle 0.1 * n. The scale passes 0.8 well
// before the end, but the stop also waits for the angle to wrap below 0.1, which first happens on
// pass 63.
TEST(TitleFrames, WithoutAKeySixtyTwoFramesAreDrawnAndTheSixtyThirdPassStops) {
  pc::Video video(pc::Adapter::colour, 4);
  VideoGraphics graphics(video);
  TitleAnimation title = loaded_title();
  int drawn = 0;
  for (int pass = 1; pass <= 62; ++pass) {
    const float scale = title.title_scale();
    EXPECT_NEAR(scale, 0.01f + 0.015f * static_cast<float>(pass - 1), 1e-5f) << pass;
    ASSERT_EQ(title.frame_pass(graphics, no_key), PassOutcome::drawn) << pass;
    ++drawn;
    EXPECT_NEAR(title.title_angle(), 0.1f * static_cast<float>(pass), 1e-5f) << pass;
    if (pass == 1) {
      EXPECT_EQ(title.title_angle(), 0.1f);  // exactly 0.1: not below it
    }
  }
  EXPECT_EQ(drawn, 62);
  EXPECT_NEAR(title.title_angle(), 6.2f, 1e-5f);
  // The scale has already been stepped for the next pass, to 0.94; taking one step off gives the
  // 0.925 the last drawn frame used.
  EXPECT_NEAR(title.title_scale() - kTitleScaleStep, 0.925f, 1e-5f);

  const auto last_frame = video.snapshot().pixels;
  EXPECT_EQ(title.frame_pass(graphics, no_key), PassOutcome::stopped);
  // The stopping pass still steps both values: 6.2 + 0.1 - 6.28 is 0.02, and 0.94 + 0.015 is
  // 0.955. It must leave the pixels alone, because the last frame stays up during the pause.
  EXPECT_NEAR(title.title_angle(), 0.02f, 1e-5f);
  EXPECT_NEAR(title.title_scale(), 0.955f, 1e-5f);
  EXPECT_EQ(video.snapshot().pixels, last_frame) << "the stopping pass drew";
}

TEST(TitleFrames, TheAngleWrapsBeyond628AndTheStopNeedsBothConditions) {
  EXPECT_EQ(step_title_angle(0.0f), 0.1f);
  EXPECT_NEAR(step_title_angle(6.1f), 6.2f, 1e-5f);
  EXPECT_NEAR(step_title_angle(6.2f), 0.02f, 1e-5f);
  // The cases sit on the edges of the rule: a scale of exactly 0.8 is enough, an angle of exactly
  // 0.1 is not. The last one is the state after pass 62, large enough but not yet wrapped.
  const std::vector<std::tuple<float, float, bool>> cases{
      {0.8f, 0.0999f, true},   {0.955f, 0.02f, true}, {0.8f, 0.1f, false},
      {0.7999f, 0.02f, false}, {0.94f, 6.2f, false},
  };
  for (const auto& [scale, angle, stops] : cases) {
    EXPECT_EQ(title_should_stop(scale, angle), stops) << scale << ", " << angle;
  }
}

TEST(TitleFrames, TheFirstEraseTouchesOnlyPixelZeroZero) {
  pc::Video video(pc::Adapter::colour, 4);
  VideoGraphics graphics(video);
  fill(video, 2);
  TitleAnimation title = loaded_title();
  ASSERT_EQ(title.frame_pass(graphics, no_key), PassOutcome::drawn);
  const pc::VideoSnapshot screen = video.snapshot();
  // At scale 0.01 the first frame lies within about a pixel of (150, 100), so its own lines cannot
  // cover the erased corner.
  EXPECT_EQ(pixels_of_colour(screen, 0), (std::set<std::pair<int, int>>{{0, 0}}));
  EXPECT_FALSE(pixels_of_colour(screen, 1).empty());
}

TEST(TitleFrames, EveryDrawnVertexLiesWithinColumns39To261AndRows54To146) {
  pc::Video video(pc::Adapter::colour, 4);
  VideoGraphics graphics(video);
  TitleAnimation title = loaded_title();
  int min_column = 320, max_column = -1, min_row = 200, max_row = -1;
  // The loop ends on the stopping pass before its positions are looked at, so the limits cover
  // drawn frames alone. The row limits follow from the largest drawn scale: 0.925 * 50 is 46.25
  // rows either side of row 100.
  while (title.frame_pass(graphics, no_key) == PassOutcome::drawn) {
    const TitleCoordinates& sets = title.coordinates();
    for (int v = 1; v <= kTitleVertexCount; ++v) {
      const int column = round_to_pixel(sets.previous_x[static_cast<std::size_t>(v)]);
      const int row = round_to_pixel(sets.previous_y[static_cast<std::size_t>(v)]);
      min_column = std::min(min_column, column);
      max_column = std::max(max_column, column);
      min_row = std::min(min_row, row);
      max_row = std::max(max_row, row);
    }
  }
  EXPECT_GE(min_column, 39);
  EXPECT_LE(max_column, 261);
  EXPECT_GE(min_row, 54);
  EXPECT_LE(max_row, 146);
}

// Where a vertex (x, y, 0) lands: 150 + K(x cos A - y sin^2 A), 100 - K y cos A.
TEST(TitleFrames, VerticesLandWhereTheTwoTurnsAndTheScalePutThem) {
  pc::Video video(pc::Adapter::colour, 4);
  VideoGraphics graphics(video);
  TitleAnimation title = loaded_title();
  const std::vector<float> numbers = model_numbers();
  for (int pass = 1; pass <= 62; ++pass) {
    // The scale is read before the pass and the angle after it, because a pass steps the angle
    // before turning the model but steps the scale after using it. On pass 1, vertex 1 at (-70,
    // 50) has K 0.01 and A 0.1, and lands near column 149.30, row 99.50.
    const double k = title.title_scale();
    ASSERT_EQ(title.frame_pass(graphics, no_key), PassOutcome::drawn);
    const double a = title.title_angle();
    for (int v = 1; v <= kTitleVertexCount; ++v) {
      const double x = numbers[static_cast<std::size_t>(3 * (v - 1))];
      const double y = numbers[static_cast<std::size_t>(3 * (v - 1) + 1)];
      const auto s = static_cast<std::size_t>(v);
      EXPECT_NEAR(title.coordinates().screen_x[s],
                  150.0 + k * (x * std::cos(a) - y * std::sin(a) * std::sin(a)), 1e-3)
          << "pass " << pass << " vertex " << v;
      EXPECT_NEAR(title.coordinates().screen_y[s], 100.0 - k * y * std::cos(a), 1e-3)
          << "pass " << pass << " vertex " << v;
    }
  }
}

// Erasing walks the very lines of the last drawing: exactly those pixels go back to colour 0,
// and each frame leaves nothing of the one before.
TEST(TitleFrames, EraseTurnsBackExactlyThePixelsTheLastDrawSet) {
  // Covers the first frame, the first one that erases real lines, one close to the half turn and
  // the last one drawn.
  for (int frames : {1, 2, 31, 62}) {
    pc::Video video(pc::Adapter::colour, 4);
    VideoGraphics graphics(video);
    fill(video, 2);
    TitleAnimation title = loaded_title();
    for (int pass = 1; pass <= frames; ++pass) {
      ASSERT_EQ(title.frame_pass(graphics, no_key), PassOutcome::drawn);
    }
    const pc::VideoSnapshot drawn = video.snapshot();
    const auto lines = pixels_of_colour(drawn, 1);

    // The same frame drawn alone on an empty screen takes the same pixels.
    pc::Video alone(pc::Adapter::colour, 4);
    VideoGraphics alone_graphics(alone);
    // draw_frame writes the previous positions, so it works on a copy and the title's own state
    // stays ready for the erase below.
    TitleCoordinates sets = title.coordinates();
    draw_frame(alone_graphics, sets, title_edges, kTitleVertexCount);
    EXPECT_EQ(pixels_of_colour(alone.snapshot(), 1), lines) << "frame " << frames;

    erase_frame(graphics, title.coordinates(), title_edges);
    const pc::VideoSnapshot erased = video.snapshot();
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        // Pixels off the lines must keep what they had, whether the ground's 2 or a 0 left by an
        // earlier erase.
        const std::uint8_t expected = lines.contains({x, y}) ? 0 : drawn.pixel(x, y);
        ASSERT_EQ(erased.pixel(x, y), expected)
            << "frame " << frames << " pixel " << x << ", " << y;
      }
    }
  }
}

TEST(StarField, DrawsFiveHundredDotsFromFifteenHundredNumbersInOrder) {
  pc::Video video(pc::Adapter::colour, 4);
  VideoGraphics graphics(video);
  std::vector<float> numbers;
  // The pairs (i % 320, i % 200) repeat only after 1600 steps, so 500 dots fall on 500 different
  // pixels. The added 0.5 and 0.99 must be cut off, not rounded: dot 0 belongs at (0, 0). Dot 319
  // lands at (319, 119) and dot 499 at (179, 99).
  for (int i = 0; i < 500; ++i) {
    const float column = static_cast<float>(i % 320) + 0.5f;
    const float row = static_cast<float>(i % 200) + 0.99f;
    numbers.insert(numbers.end(), {column / 320.0f, row / 200.0f, 0.75f});
  }
  std::size_t next = 0;
  draw_star_field(graphics, [&] { return numbers.at(next++); });
  EXPECT_EQ(next, 1500u);
  const auto dots = pixels_of_colour(video.snapshot(), 3);
  EXPECT_EQ(dots.size(), 500u);
  EXPECT_TRUE(dots.contains({0, 0}));
  EXPECT_TRUE(dots.contains({319, 119}));
  EXPECT_TRUE(dots.contains({179, 99}));
}

// The console as the title sees it, over the simulated machine.
class SimTitleConsole : public TitleConsole {
 public:
  explicit SimTitleConsole(pc::sim::SimMachine& machine) : machine_(machine) {}
  void plot_point(float column, float row, std::uint8_t colour) override {
    copydrill::plot_point(machine_.video(), column, row, colour);
  }
  void draw_line(float column1, float row1, float column2, float row2,
                 std::uint8_t colour) override {
    copydrill::draw_line(machine_.video(), column1, row1, column2, row2, colour);
  }
  void select_graphics_screen() override { machine_.video().set_mode(4); }
  void clear_display() override {}
  float read_data_number() override { return numbers_.at(next_number_++); }
  float next_random() override {
    ++randoms;
    // The state is kept to 24 bits and divided by 2^24, so results run from 0 to just below 1 and
    // each fits a float exactly. The fixed starting state gives every console the same stars,
    // which the picture comparison below relies on.
    random_state_ = (random_state_ * 214013u + 1744579u) & 0xFFFFFFu;
    return static_cast<float>(random_state_) / 16777216.0f;
  }
  bool take_key() override {
    // Counts the question whether or not a key is waiting, so key_reads is the number of passes
    // begun.
    ++key_reads;
    return machine_.poll_key().has_value();
  }
  Nanoseconds now() override { return machine_.now(); }
  void sleep_until(Nanoseconds deadline) override {
    // Noted before the clock moves, so tests can check the deadlines themselves and not just the
    // time at the end.
    deadlines.push_back(deadline);
    machine_.sleep_until(deadline);
  }

  int randoms = 0;
  int key_reads = 0;
  std::vector<Nanoseconds> deadlines;
  std::size_t numbers_read() const { return next_number_; }

 private:
  pc::sim::SimMachine& machine_;
  std::vector<float> numbers_ = model_numbers();
  std::size_t next_number_ = 0;
  std::uint32_t random_state_ = 5;
};

TEST(RunTitle, WithoutAKeyLastsSixtyThreePassesOf40MsAndThePause) {
  pc::sim::SimMachine machine;
  // Starting away from zero shows that the deadlines are counted from the title's own start.
  machine.advance_to(milliseconds(7));
  SimTitleConsole console(machine);
  TitleAnimation title;
  EXPECT_EQ(run_title(title, console), TitleEnd::finished);
  EXPECT_EQ(console.randoms, 1500);
  EXPECT_EQ(console.numbers_read(), 3u * kTitleVertexCount);
  EXPECT_EQ(console.key_reads, 63);
  ASSERT_EQ(console.deadlines.size(), 63u);
  for (std::size_t k = 0; k < 62; ++k) {
    EXPECT_EQ(console.deadlines[k], milliseconds(7) + milliseconds(40) * static_cast<int>(k + 1));
  }
  // The stopping pass's 40 ms and the 2 s pause are one sleep, which is why 63 passes give 63
  // deadlines: 7 + 2520 + 2000 is 4527 ms.
  EXPECT_EQ(console.deadlines.back(), milliseconds(7) + milliseconds(63 * 40 + 2000));
  EXPECT_EQ(machine.now(), milliseconds(7 + 4520));
  // The 62nd frame stays on the screen.
  EXPECT_NEAR(title.title_angle(), 0.02f, 1e-5f);
  EXPECT_FALSE(pixels_of_colour(machine.video().snapshot(), 1).empty());
}

// The stars are drawn before the first key check, so all 1500 numbers are used. The key then ends
// the first pass before the angle is stepped or anything is slept or drawn, and the second key is
// left for the next reader.
TEST(RunTitle, AKeyTypedAheadEndsItAfterTheStarsUsingOneKeystroke) {
  pc::sim::SimMachine machine;
  machine.type_key(pc::printable_key('2'));
  machine.type_key(pc::printable_key('0'));
  SimTitleConsole console(machine);
  TitleAnimation title;
  EXPECT_EQ(run_title(title, console), TitleEnd::key_pressed);
  EXPECT_EQ(console.randoms, 1500);
  EXPECT_TRUE(console.deadlines.empty());
  EXPECT_EQ(machine.now(), 0);
  EXPECT_EQ(title.title_angle(), 0.0f);
  ASSERT_TRUE(machine.peek_key().has_value());
  EXPECT_EQ(machine.peek_key()->character, '0');

  // The screen holds the dots only: the same picture as the star field alone.
  pc::sim::SimMachine stars_only;
  SimTitleConsole stars_console(stars_only);
  stars_console.select_graphics_screen();
  draw_star_field(stars_console, [&] { return stars_console.next_random(); });
  EXPECT_EQ(machine.video().snapshot().pixels, stars_only.video().snapshot().pixels);
}

TEST(RunTitle, AKeyEndsItAtTheNextPassButNotDuringThePause) {
  {
    pc::sim::SimMachine machine;
    machine.schedule_key(milliseconds(1010), pc::function_key(10));
    SimTitleConsole console(machine);
    TitleAnimation title;
    EXPECT_EQ(run_title(title, console), TitleEnd::key_pressed);
    // Passes start every 40 ms; the one at 1040 ms finds the key after 26 frames.
    EXPECT_EQ(machine.now(), milliseconds(1040));
    // The 26th read, at 1000 ms, comes 10 ms before the key; the 27th takes it.
    EXPECT_EQ(console.key_reads, 27);
    EXPECT_NEAR(title.title_angle(), 2.6f, 1e-5f);
    EXPECT_FALSE(machine.peek_key().has_value());
  }
  {
    pc::sim::SimMachine machine;
    // The last key check is at 62 * 40 = 2480 ms, so this key arrives during the final sleep. It
    // neither shortens the pause nor gets used up.
    machine.schedule_key(milliseconds(3000), pc::printable_key('a'));
    SimTitleConsole console(machine);
    TitleAnimation title;
    EXPECT_EQ(run_title(title, console), TitleEnd::finished);
    EXPECT_EQ(machine.now(), milliseconds(4520));
    ASSERT_TRUE(machine.peek_key().has_value());
    EXPECT_EQ(machine.peek_key()->character, 'a');
  }
}

TEST(RunTitle, OnAMonochromeDisplayTheFirstDotIsAnIllegalFunctionCall) {
  pc::sim::SimMachine machine(pc::MachineConfig{pc::Adapter::monochrome, -1, {}});
  SimTitleConsole console(machine);
  TitleAnimation title;
  try {
    run_title(title, console);
    ADD_FAILURE() << "the title ran";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.kind(), ErrorKind::illegal_function_call);
    // Three numbers make one dot, so the count shows that the error came from plotting the first
    // dot, not from selecting the screen or from a later dot.
    EXPECT_EQ(console.randoms, 3);
  }
}

}  // namespace
}  // namespace copydrill
