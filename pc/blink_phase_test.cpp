/*
 * Checks BlinkPhase::at() against a table of times, then next_change() for each combination of the
 * two timers.
 */
#include "pc/blink_phase.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(BlinkPhase, TheAdaptersHalfPeriodsAndWhenAFrameNextChangesByItself) {
  constexpr Nanoseconds cursor = BlinkPhase::kCursorHalfPeriod;
  constexpr Nanoseconds characters = BlinkPhase::kCharacterHalfPeriod;
  ASSERT_EQ(characters, 2 * cursor);  // every character blink is also a cursor blink
  struct Case {
    Nanoseconds time;
    bool characters_visible;
    bool cursor_visible;
  };
  // Even-numbered halves are the visible ones: 300'000'000 lies in character half 1 (hidden) and
  // cursor half 2 (shown). The case at cursor - 1 pins the boundary to the exact nanosecond.
  for (const Case& c : {Case{0, true, true}, Case{cursor - 1, true, true},
                        Case{cursor, true, false}, Case{characters, false, true},
                        Case{characters + cursor, false, false}, Case{200'000'000, true, false},
                        Case{300'000'000, false, true}, Case{2 * characters, true, true}}) {
    const BlinkPhase phase = BlinkPhase::at(c.time);
    EXPECT_EQ(phase.characters_visible, c.characters_visible) << c.time;
    EXPECT_EQ(phase.cursor_visible, c.cursor_visible) << c.time;
  }
  // Just past a boundary, so the two clocks differ: the cursor blinks next at 400'500'000, the
  // characters at 534'000'000, and with both timers the earlier wins.
  const Nanoseconds t = characters + 5;
  EXPECT_EQ(BlinkPhase::next_change(t, {}), kForever);
  EXPECT_EQ(BlinkPhase::next_change(t, {true, false}), 2 * characters);
  EXPECT_EQ(BlinkPhase::next_change(t, {false, true}), characters + cursor);
  EXPECT_EQ(BlinkPhase::next_change(t, {true, true}), characters + cursor);
  EXPECT_EQ(BlinkPhase::next_change(characters, {true, false}), 2 * characters);  // strictly after
}

}  // namespace
}  // namespace pc
