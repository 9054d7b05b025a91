/*
 * Checks the timing arithmetic against worked values, without a machine or a player.
 */
#include "copydrill/sound/note_timing.h"

#include <gtest/gtest.h>

namespace copydrill {
namespace {

TEST(NoteTiming, DrillDurationsByTempo) {
  struct Row {
    int tempo, dash, dot;
  };
  // The dash is a 1/7 note and the dot a 1/21 note. Tempo 32 divides evenly, while 45 shows the
  // rounding down: 139776 / 315 = 443.7.
  for (const Row& row : {Row{32, 624, 208}, Row{45, 443, 147}, Row{180, 110, 36}, Row{225, 88, 29},
                         Row{255, 78, 26}}) {
    EXPECT_EQ(note_duration(row.tempo, 7), static_cast<std::uint32_t>(row.dash)) << row.tempo;
    EXPECT_EQ(note_duration(row.tempo, 21), static_cast<std::uint32_t>(row.dot)) << row.tempo;
  }
  EXPECT_EQ(note_duration(120, 4), 291u);
  EXPECT_EQ(note_duration(255, 64), 8u);
  EXPECT_EQ(note_duration(32, 1), 4368u);
}

TEST(NoteTiming, DotsAddHalfUntilSixteenBitsAreExceeded) {
  EXPECT_EQ(dotted_duration(291, 0), 291);
  EXPECT_EQ(dotted_duration(291, 1), 436);
  EXPECT_EQ(dotted_duration(291, 2), 654);
  // Each dot rounds down before the next: 4368, 6552, 9828, 14742, 22113, 33169, 49753. A seventh
  // would give 74629.
  EXPECT_EQ(dotted_duration(4368, 6), 49753);
  EXPECT_EQ(dotted_duration(4368, 7), std::nullopt);
  // Would overflow 32 bits if the loop did not stop early.
  EXPECT_EQ(dotted_duration(4368, 1000), std::nullopt);
}

TEST(NoteTiming, PitchRuleAndDivisors) {
  struct Row {
    int note, frequency, divisor;
  };
  // Note 1 is 4186 / 64, rounded to 65 Hz, and its divisor is 1193180 / 65 = 18356.
  for (const Row& row : {Row{1, 65, 18356}, Row{37, 523, 2281}, Row{50, 1109, 1075},
                         Row{73, 4186, 285}, Row{84, 7902, 150}}) {
    EXPECT_EQ(note_frequency(row.note), row.frequency) << row.note;
    EXPECT_EQ(tone_divisor(row.frequency), row.divisor) << row.note;
  }
  EXPECT_EQ(step_frequency(4, 1), 1109);
  // At 18 Hz the divisor would be 66287, too large for 16 bits.
  EXPECT_EQ(tone_divisor(19), 62798);
}

TEST(NoteTiming, Articulations) {
  EXPECT_EQ(articulate(Articulation::legato, 291).tone, 291);
  EXPECT_EQ(articulate(Articulation::legato, 291).rest, 0);
  EXPECT_EQ(articulate(Articulation::normal, 291).tone, 254);
  EXPECT_EQ(articulate(Articulation::normal, 291).rest, 36);
  EXPECT_EQ(articulate(Articulation::staccato, 291).tone, 218);
  EXPECT_EQ(articulate(Articulation::staccato, 291).rest, 72);
  EXPECT_EQ(articulate(Articulation::normal, 1).tone, 1);  // never shorter than a tick
  EXPECT_EQ(articulate(Articulation::normal, 1).rest, 0);
  // 9 / 4 gives 2 and 3 / 4 gives 0, so one tick is lost.
  EXPECT_EQ(articulate(Articulation::staccato, 3).tone, 2);
  EXPECT_EQ(articulate(Articulation::staccato, 3).rest, 0);
  // 7 x 65535 needs more than 16 bits, so this checks the wider intermediate.
  EXPECT_EQ(articulate(Articulation::normal, 65535).tone, 57343);
}

}  // namespace
}  // namespace copydrill
