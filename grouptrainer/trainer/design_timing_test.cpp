/*
 * Pins the timing arithmetic on its own, without speaker or clock: fixed tables first, then a
 * sweep against integer division, then the refused rates.
 */
#include "grouptrainer/trainer/design_timing.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace grouptrainer {
namespace {

TEST(DesignTiming, UnitTable) {
  const std::pair<std::int16_t, std::int16_t> table[] = {
      {5, 24}, {10, 12}, {13, 9}, {15, 8}, {18, 6},  {20, 6},
      {25, 4}, {30, 4},  {40, 3}, {60, 2}, {120, 1},
  };
  for (const auto& [char_rate, unit] : table) EXPECT_EQ(compute_unit(char_rate), unit) << char_rate;
}

// Equal rates always give 7 and 3: the numerator is then 133 w, exactly 7 times the divisor 19 w.
TEST(DesignTiming, SpacingTable) {
  const struct {
    std::int16_t wpm_rate, char_rate, word_gap, char_gap;
  } table[] = {
      {20, 20, 7, 3},  {13, 18, 14, 6}, {10, 20, 25, 10}, {5, 18, 54, 23},
      {20, 25, 11, 4}, {5, 5, 7, 3},    {120, 120, 7, 3}, {1, 1, 7, 3},
  };
  for (const auto& row : table) {
    const Spacing spacing = compute_spacing(row.char_rate, row.wpm_rate);
    EXPECT_EQ(spacing.word_gap, row.word_gap) << row.wpm_rate << "/" << row.char_rate;
    EXPECT_EQ(spacing.char_gap, row.char_gap) << row.wpm_rate << "/" << row.char_rate;
  }
}

TEST(DesignTiming, EveryValidPairGivesTheIntegerQuotients) {
  for (std::int16_t w = kLowestRate; w <= kHighestRate; ++w) {
    // Starts at w, so the sweep covers words no faster than the characters, where the numerator
    // stays positive. Integer division gives the exact quotient, so a double rounded to just below
    // a whole number would show up here.
    for (std::int16_t c = w; c <= kHighestRate; ++c) {
      const Spacing spacing = compute_spacing(c, w);
      const int word_gap = (350 * c - 217 * w) / (19 * w);
      ASSERT_EQ(spacing.word_gap, word_gap) << w << "/" << c;
      ASSERT_EQ(spacing.char_gap, 3 * word_gap / 7) << w << "/" << c;
    }
    // The lowest unit is at 120: 6000 / 6000 = 1.
    EXPECT_GE(compute_unit(w), 1);
  }
}

TEST(DesignTiming, RatesOutsideOneTo120AreRefusedBeforeAnyDivision) {
  // Zero would divide by zero; the others are the nearest rates outside the range and the 16-bit
  // limits.
  for (const int bad_rate : {0, -1, 121, -32768, 32767}) {
    const auto bad = static_cast<std::int16_t>(bad_rate);
    {
      EXPECT_THROW(compute_unit(bad), std::invalid_argument) << bad;
      EXPECT_THROW(compute_spacing(bad, 5), std::invalid_argument) << bad;
      EXPECT_THROW(compute_spacing(18, bad), std::invalid_argument) << bad;
    }
  }
}

}  // namespace
}  // namespace grouptrainer
