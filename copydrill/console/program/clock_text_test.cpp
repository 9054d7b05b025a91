/*
 * Checks the rounding threshold at 49 and 50 hundredths and the carries up to midnight from one
 * table.
 */
#include "copydrill/console/program/clock_text.h"

#include <gtest/gtest.h>

namespace copydrill {
namespace {

TEST(TimeOfDayText, RoundsToTheNearestSecondWithCarries) {
  const struct {
    pc::TimeOfDay time;
    const char* text;
  } cases[] = {
      {{12, 34, 56, 50}, "12:34:57"}, {{12, 34, 59, 50}, "12:35:00"},
      {{12, 34, 56, 49}, "12:34:56"}, {{9, 59, 59, 99}, "10:00:00"},
      {{0, 0, 0, 0}, "00:00:00"},     {{23, 59, 59, 50}, "00:00:00"},
  };
  // The expected text also goes into the failure message, to help find the row.
  for (const auto& c : cases) EXPECT_EQ(time_of_day_text(c.time), c.text) << c.text;
}

}  // namespace
}  // namespace copydrill
