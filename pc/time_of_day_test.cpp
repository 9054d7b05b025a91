/*
 * Checks that a time of day parses only in its strict two-digit form, prints zero-padded, and runs
 * on by elapsed time in whole hundredths, wrapping at midnight.
 */
#include "pc/time_of_day.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(TimeOfDay, ParsesAndPrints) {
  EXPECT_EQ(TimeOfDay::parse("12:34:56.50"), (TimeOfDay{12, 34, 56, 50}));
  EXPECT_EQ(TimeOfDay::parse("23:59:59"), (TimeOfDay{23, 59, 59, 0}));
  for (const char* bad : {"", "24:00:00", "12:60:00", "12:00:60", "1:00:00", "12:00:00.5",
                          "12-00-00", "12:00:00.ab", "12:00:00.500"}) {
    EXPECT_FALSE(TimeOfDay::parse(bad)) << bad;
  }
  EXPECT_EQ((TimeOfDay{7, 5, 3, 9}).to_string(), "07:05:03.09");
}

TEST(TimeOfDay, RunsOnWithMachineTimeAndWrapsAtMidnight) {
  const TimeOfDay start{23, 59, 59, 90};
  EXPECT_EQ(start.after(milliseconds(9)), start);  // not yet a hundredth more
  EXPECT_EQ(start.after(milliseconds(100)), (TimeOfDay{0, 0, 0, 0}));
  // 3661 s is one hour, one minute and one second; 250 ms add 25 hundredths.
  EXPECT_EQ((TimeOfDay{}).after(seconds(3661) + milliseconds(250)), (TimeOfDay{1, 1, 1, 25}));
}

}  // namespace
}  // namespace pc
