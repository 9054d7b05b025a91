#include "senddrill/keying/timing_analysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "senddrill/keying/morse_table.h"
#include "senddrill/testing/synthetic_fist.h"

namespace senddrill {
namespace {

using pc::milliseconds;

// Keys `text` at 20 wpm with the standard timing, but `slow_dash_character`'s dashes at
// `ratio` dots, and reads it.
LineReading keyed(const std::string& text, char odd = 0, double odd_ratio = 3) {
  FistDecoder decoder(FistTiming::standard(20));
  Nanoseconds t = pc::seconds(1);
  const Nanoseconds unit = milliseconds(60);
  bool first = true;
  for (const char c : text) {
    if (c == ' ') {
      t += 4 * unit;
      continue;
    }
    if (!first) t += 3 * unit;
    first = false;
    const std::string_view pattern = pattern_of(c);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (i > 0) t += unit;
      const double ratio = c == odd ? odd_ratio : 3;
      const auto length = pattern[i] == '-' ? static_cast<Nanoseconds>(ratio * 60e6) : unit;
      decoder.add({t, t + length});
      t += length;
    }
  }
  return decoder.finish_line();
}

TEST(TimingAnalysis, AWellSentLineHasTheStandardFiguresAndRatesExcellent) {
  const LineReading reading = keyed("PARIS PARIS");
  ASSERT_EQ(reading.text(), "PARIS PARIS");
  const std::vector<CharacterTiming> line = time_line(reading, "PARIS PARIS");
  ASSERT_EQ(line.size(), 10u);
  EXPECT_EQ(line[0].target, 'P');
  EXPECT_TRUE(line[0].right());
  EXPECT_NEAR(*line[0].ratio, 3, 1e-6);
  EXPECT_NEAR(*line[0].element_space, 1, 1e-6);
  EXPECT_NEAR(*line[0].space_after, 3, 1e-6);
  EXPECT_FALSE(line[0].word_after);
  EXPECT_TRUE(line[4].word_after);
  EXPECT_NEAR(*line[4].space_after, 7, 1e-6);
  EXPECT_FALSE(line[9].space_after);
  EXPECT_FALSE(line[3].ratio);  // I: no dash
  EXPECT_NEAR(line[0].wpm, 20, 1e-6);
  const RoundFigures figures = figure_round(line, false);
  EXPECT_EQ(figures.asked, 10u);
  EXPECT_EQ(figures.right, 10u);
  EXPECT_EQ(figures.wrong, 0u);
  EXPECT_NEAR(figures.ratio.mean, 3, 1e-6);
  EXPECT_NEAR(figures.ratio.deviation, 0, 1e-6);
  EXPECT_NEAR(figures.character_space.mean, 3, 1e-6);
  EXPECT_NEAR(figures.word_space.mean, 7, 1e-6);
  EXPECT_NEAR(figures.wpm.mean, 20, 1e-6);
  EXPECT_TRUE(figures.worst.empty());
  EXPECT_EQ(figures.rating, "EXCELLENT!");
}

TEST(TimingAnalysis, TheWorstCharactersComeFirstWithWhy) {
  const LineReading reading = keyed("QEQJQ", 'Q', 2.4);
  const RoundFigures figures = figure_round(time_line(reading, "QEQJQ"), false);
  ASSERT_FALSE(figures.worst.empty());
  EXPECT_EQ(figures.worst[0].character, 'Q');
  EXPECT_EQ(figures.worst[0].why, "dahs short, 2.4 units");
  EXPECT_EQ(figures.rating, "VERY GOOD!");  // all read right, but the dashes short on the whole

  // A character read as another is the worst there is, and the round is rated by what was read.
  const RoundFigures wrong = figure_round(time_line(keyed("IAIQE", 'Q', 2.4), "EAIQE"), false);
  EXPECT_EQ(wrong.right, 4u);
  EXPECT_EQ(wrong.wrong, 1u);
  ASSERT_GE(wrong.worst.size(), 2u);
  EXPECT_EQ(wrong.worst[0].character, 'E');
  EXPECT_EQ(wrong.worst[0].why, "read as I");
  EXPECT_EQ(wrong.worst[1].character, 'Q');
  EXPECT_EQ(wrong.rating, "VERY GOOD!");
}

// Read against its target by the alignment with the fewest changes: one left out is missing,
// one too many has no target; more wrong than right keeps practising.
TEST(TimingAnalysis, ALineIsAlignedWithItsTarget) {
  std::vector<CharacterTiming> line = time_line(keyed("PARS"), "PARIS");
  ASSERT_EQ(line.size(), 5u);
  EXPECT_EQ(line[3].target, 'I');
  EXPECT_EQ(line[3].read, 0);
  EXPECT_EQ(line[4].target, 'S');
  EXPECT_TRUE(line[4].right());
  line = time_line(keyed("PAARIS"), "PARIS");
  ASSERT_EQ(line.size(), 6u);
  EXPECT_EQ(std::count_if(line.begin(), line.end(), [](const auto& c) { return c.target == 0; }),
            1);
  EXPECT_EQ(figure_round(time_line(keyed("TTT"), "EEE"), false).rating, "KEEP PRACTICING!");
  // Free sending: whatever was read counts.
  const RoundFigures free = figure_round(time_line(keyed("TTT"), ""), true);
  EXPECT_EQ(free.asked, 3u);
  EXPECT_EQ(free.right, 3u);
}

}  // namespace
}  // namespace senddrill
