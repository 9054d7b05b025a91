#include "grouptrainer/trainer/standard_timing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

#include "grouptrainer/trainer/rates.h"

namespace grouptrainer {
namespace {

TEST(StandardTiming, UnitAndFarnsworthSpacesToTheNanosecond) {
  const struct {
    std::int16_t wpm_rate, char_rate;
    pc::Nanoseconds unit, character_space, word_space;
  } table[] = {
      {20, 20, 60'000'000, 180'000'000, 420'000'000},
      {5, 5, 240'000'000, 720'000'000, 1'680'000'000},
      {120, 120, 10'000'000, 30'000'000, 70'000'000},
      {13, 18, 66'666'667, 402'429'150, 939'001'350},
      {10, 20, 60'000'000, 653'684'211, 1'525'263'158},
      {20, 25, 48'000'000, 238'736'842, 557'052'632},
      {1, 120, 10'000'000, 9'424'736'842, 21'991'052'632},
  };
  for (const auto& row : table) {
    const StandardTiming timing = compute_standard_timing(row.char_rate, row.wpm_rate);
    const std::string rates = std::to_string(row.wpm_rate) + "/" + std::to_string(row.char_rate);
    EXPECT_EQ(timing.unit, row.unit) << rates;
    EXPECT_EQ(timing.character_space, row.character_space) << rates;
    EXPECT_EQ(timing.word_space, row.word_space) << rates;
  }
}

// The word PARIS (31 units of elements and their gaps, four character spaces and a word space)
// lasts a minute over the overall speed to within the rounding of its 50 units to whole
// nanoseconds, and no space is shorter than its standard
// length at the character speed.
TEST(StandardTiming, EveryPairSendsPARISAtExactlyTheOverallSpeed) {
  for (std::int16_t w = kLowestRate; w <= kHighestRate; ++w) {
    for (std::int16_t c = w; c <= kHighestRate; ++c) {
      const StandardTiming t = compute_standard_timing(c, w);
      const pc::Nanoseconds word = 31 * t.unit + 4 * t.character_space + t.word_space;
      ASSERT_LE(std::llabs(word - pc::seconds(60) / w), 30) << w << "/" << c;
      ASSERT_GE(t.character_space, 3 * t.unit - 2) << w << "/" << c;
      ASSERT_GE(t.word_space, 7 * t.unit - 4) << w << "/" << c;
    }
  }
}

TEST(StandardTiming, ACharacterRateBelowTheOverallRateKeepsTheStandardSpaces) {
  const StandardTiming timing = compute_standard_timing(10, 20);
  EXPECT_EQ(timing.unit, 120'000'000);
  EXPECT_EQ(timing.character_space, 3 * timing.unit);
  EXPECT_EQ(timing.word_space, 7 * timing.unit);
}

TEST(StandardTiming, RatesWithoutASoundMeaningAreRefused) {
  EXPECT_THROW(compute_standard_timing(0, 20), std::invalid_argument);
  EXPECT_THROW(compute_standard_timing(20, 0), std::invalid_argument);
  EXPECT_THROW(compute_standard_timing(121, 20), std::invalid_argument);
}

// The pitch is the one nearest to the frequency asked: 700 Hz gives 699.8 Hz, where the
// program's own divider gives 627.7 Hz.
TEST(StandardTiming, TheDividerGivesTheNearestPitch) {
  EXPECT_EQ(standard_divider(700), 1705);
  EXPECT_EQ(standard_divider(1000), 1193);
  EXPECT_EQ(standard_divider(33), 36157);
  EXPECT_EQ(standard_divider(65535), 18);
  for (int f = 33; f <= 65535; ++f) {
    const std::uint16_t d = standard_divider(static_cast<std::uint16_t>(f));
    const auto miss = [f](int divider) {
      return std::abs(static_cast<double>(pc::kTimerClockHz) / divider - f);
    };
    ASSERT_LE(miss(d), miss(d + 1)) << f;
    ASSERT_LE(miss(d), miss(d - 1)) << f;
  }
}

}  // namespace
}  // namespace grouptrainer
