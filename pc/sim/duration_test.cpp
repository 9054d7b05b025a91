/*
 * Checks durations in both directions: a table of texts with the value or refusal expected for
 * each, then values that must survive formatting and parsing unchanged. The table sits close to
 * the limits on digits, units and range.
 */
#include "pc/sim/duration.h"

#include <gtest/gtest.h>

#include <limits>

namespace pc {
namespace {

constexpr Nanoseconds kHour = seconds(3600);

TEST(Duration, ParsesEachUnitAndRefusesWhatDoesNotFit) {
  struct Case {
    const char* text;
    DurationUnits units;
    std::optional<Nanoseconds> value;
  };
  // 2562047 h is 9 223 369 200 000 000 000 ns, about 2.84e12 ns below the limit. The .8 would add
  // 2.88e12 and is stopped in the fraction loop, whereas 2562048h already fails the check on the
  // whole part.
  const Case cases[] = {
      {"500ms", DurationUnits::seconds, milliseconds(500)},
      {"1.5s", DurationUnits::seconds, milliseconds(1500)},
      {"0.000001s", DurationUnits::seconds, 1000},
      {"999999999s", DurationUnits::seconds, seconds(999'999'999)},
      {"90m", DurationUnits::seconds, std::nullopt},  // minutes and hours only where asked for
      {"2h", DurationUnits::seconds, std::nullopt},
      {"90m", DurationUnits::up_to_hours, seconds(5400)},
      {"100h", DurationUnits::up_to_hours, 100 * kHour},
      {"0.5h", DurationUnits::up_to_hours, 1800 * kNanosecondsPerSecond},
      {"2562047h", DurationUnits::up_to_hours, 2'562'047 * kHour},  // the most that fits
      {"2562047.8h", DurationUnits::up_to_hours, std::nullopt},     // past 2^63 ns
      {"2562048h", DurationUnits::up_to_hours, std::nullopt},
      {"999999999h", DurationUnits::up_to_hours, std::nullopt},
      {"1000000000s", DurationUnits::seconds, std::nullopt},  // ten digits
      {"1.1234567s", DurationUnits::seconds, std::nullopt},   // seven in the fraction
      {"1.s", DurationUnits::seconds, std::nullopt},
      {".5s", DurationUnits::seconds, std::nullopt},
      {"-1s", DurationUnits::seconds, std::nullopt},
      {"5", DurationUnits::up_to_hours, std::nullopt},
      {"s", DurationUnits::up_to_hours, std::nullopt},
      {"5 s", DurationUnits::up_to_hours, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_duration(c.text, c.units), c.value) << c.text;
  }
}

TEST(Duration, FormatsTheWayItParses) {
  // 90 s is no whole number of minutes and becomes "90s"; 1000 ns is no whole number of
  // milliseconds and becomes "0.000001s".
  for (const Nanoseconds d : {100 * kHour, seconds(5400), seconds(90), milliseconds(1500),
                              milliseconds(20), Nanoseconds{1000}, Nanoseconds{1'000'001'000}}) {
    // up_to_hours is needed, since 5400 s is written "90m".
    EXPECT_EQ(parse_duration(format_duration(d), DurationUnits::up_to_hours), d)
        << format_duration(d);
  }
  // The round trip alone would also accept "6000m" for 100 hours, so the spelling is pinned here.
  EXPECT_EQ(format_duration(100 * kHour), "100h");
  EXPECT_EQ(format_duration(milliseconds(1500)), "1500ms");
  EXPECT_EQ(format_duration(Nanoseconds{1'000'001'000}), "1.000001s");
}

}  // namespace
}  // namespace pc
