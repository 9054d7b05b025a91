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

TEST(TimingAnalysis, AWellSentLineHasTheStandardFigures) {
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
}

// A character's own figures show its faults: Q's dashes at 2.4 dots.
TEST(TimingAnalysis, ACharactersFiguresShowItsDashes) {
  const std::vector<CharacterTiming> line = time_line(keyed("QEQJQ", 'Q', 2.4), "QEQJQ");
  ASSERT_EQ(line.size(), 5u);
  EXPECT_NEAR(*line[0].ratio, 2.4, 0.05);
  EXPECT_NEAR(*line[3].ratio, 3, 0.05);
  for (const CharacterTiming& c : line) EXPECT_TRUE(c.right());
}

// Read against its target by the alignment with the fewest changes: one left out is missing,
// one too many has no target, one read as another is wrong.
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
  line = time_line(keyed("IAIQE"), "EAIQE");
  ASSERT_EQ(line.size(), 5u);
  EXPECT_EQ(line[0].target, 'E');
  EXPECT_EQ(line[0].read, 'I');
  EXPECT_FALSE(line[0].right());
  // Free sending: nothing asked, every character read stands alone.
  line = time_line(keyed("TTT"), "");
  ASSERT_EQ(line.size(), 3u);
  EXPECT_EQ(line[0].target, 0);
  EXPECT_EQ(line[0].read, 'T');
}

}  // namespace
}  // namespace senddrill
