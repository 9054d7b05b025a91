/*
 * Runs the keying functions on a simulated machine and checks two results: the tones recovered
 * from its port log and the time its clock has reached. The design timing comes first, from single
 * patterns through a table of rates to a long random run, and the standard timing follows.
 * Clearing the log leaves the clock running, so later expectations include the time already spent
 * or count from a saved start.
 */
#include "grouptrainer/trainer/keying.h"

#include <gtest/gtest.h>

#include "grouptrainer/testing/tone_trace.h"
#include "grouptrainer/trainer/character_set.h"
#include "grouptrainer/trainer/random_draw.h"
#include "pc/sim/testing/test_machine.h"

namespace grouptrainer {
namespace {

using pc::milliseconds;

class KeyingTest : public testing::Test {
 protected:
  std::vector<Tone> tones() const { return tones_of(machine_.port_log().events()); }

  // speaker_ is constructed from machine_, so machine_ must stay declared first.
  pc::sim::TestMachine machine_;
  Speaker speaker_{machine_};
};

// Takes the words rate first, while compute_spacing takes the character rate first; both have the
// same type, so a swapped pair would still compile.
DesignTiming timing_for(std::int16_t wpm_rate, std::int16_t char_rate) {
  const Spacing spacing = compute_spacing(char_rate, wpm_rate);
  return {compute_unit(char_rate), spacing.word_gap, spacing.char_gap};
}

TEST_F(KeyingTest, TheLetterEAtTwentyWordsPerMinute) {
  send_pattern(speaker_, patterns[static_cast<std::size_t>(index_of_char('E'))], 700,
               compute_unit(20));
  // The unit is 6000 / (50 x 20) = 6 counts, or 60 ms; the element gap after the dot brings the
  // clock to 120 ms.
  EXPECT_EQ(tones(), (std::vector<Tone>{{0, milliseconds(60), 1901}}));
  EXPECT_EQ(machine_.now(), milliseconds(120));
}

TEST_F(KeyingTest, TheFullStopAtUnitSixTakesOnePointZeroEightSeconds) {
  send_pattern(speaker_, ".-.-.-", 1000, 6);
  const std::vector<Tone> sent = tones();
  ASSERT_EQ(sent.size(), 6u);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].length(), milliseconds(i % 2 == 0 ? 60 : 180)) << i;
    if (i > 0) {
      EXPECT_EQ(sent[i].start - sent[i - 1].end, milliseconds(60)) << i;
    }
  }
  // Three dots and three dashes make 3 + 9 = 12 units, and six element gaps make 18; at 60 ms each
  // that is 1080 ms.
  EXPECT_EQ(machine_.now(), milliseconds(1080));
}

TEST_F(KeyingTest, ThirtyThreeHertzSoundsAndThirtyTwoIsSilentAndTakesNoTime) {
  send_pattern(speaker_, "-", 33, 6);
  ASSERT_EQ(tones().size(), 1u);
  EXPECT_EQ(tones()[0].divider, 40333u);
  // The dash takes 3 x 60 ms and its gap 60 ms. The silent dash below adds just its gap, from 240
  // to 300 ms.
  EXPECT_EQ(machine_.now(), milliseconds(240));

  machine_.port_log().clear();
  send_pattern(speaker_, "-", 32, 6);  // only the element gap remains
  EXPECT_TRUE(machine_.port_log().events().empty());
  EXPECT_EQ(machine_.now(), milliseconds(300));
}

// Dot, dash and the pauses after a character and after a group, read off the port writes:
// E, T (the fifth of a group), E.
TEST_F(KeyingTest, TheTimingTableHoldsToTheNanosecond) {
  // Times are in milliseconds, and the pauses run from the end of one tone to the start of the
  // next. For 13/18 the unit is 60 ms and the gaps are 14 and 6 units: the character pause is 1 +
  // 5 = 6 units, 360 ms, and the group pause 1 + 5 + 7 = 13 units, 780 ms.
  const struct {
    std::int16_t wpm_rate, char_rate;
    pc::Nanoseconds dot, dash, character_pause, group_pause;
  } table[] = {
      {20, 20, 60, 180, 180, 360},  {13, 18, 60, 180, 360, 780}, {10, 20, 60, 180, 600, 1440},
      {5, 18, 60, 180, 1380, 3180}, {20, 25, 40, 120, 160, 400}, {5, 5, 240, 720, 720, 1440},
      {120, 120, 10, 30, 30, 60},
  };
  for (const auto& row : table) {
    machine_.port_log().clear();
    const DesignTiming timing = timing_for(row.wpm_rate, row.char_rate);
    send_pattern(speaker_, ".", 700, timing.unit);
    keep_character_pause(speaker_, timing);
    send_pattern(speaker_, "-", 700, timing.unit);
    keep_character_pause(speaker_, timing);
    keep_group_pause(speaker_, timing);
    send_pattern(speaker_, ".", 700, timing.unit);
    const std::vector<Tone> sent = tones();
    // Stops the test here on a wrong count, since the checks below index three tones.
    ASSERT_EQ(sent.size(), 3u);
    const std::string rates = std::to_string(row.wpm_rate) + "/" + std::to_string(row.char_rate);
    EXPECT_EQ(sent[0].length(), milliseconds(row.dot)) << rates;
    EXPECT_EQ(sent[1].start - sent[0].end, milliseconds(row.character_pause)) << rates;
    EXPECT_EQ(sent[1].length(), milliseconds(row.dash)) << rates;
    EXPECT_EQ(sent[2].start - sent[1].end, milliseconds(row.group_pause)) << rates;
  }
}

TEST_F(KeyingTest, TenThousandPracticeCharactersEndAtTheSumOfTheirDurations) {
  const DesignTiming timing = timing_for(13, 18);
  RandomDraw random;
  random.seed_random(30);
  // The expected length, summed apart from the clock in counts of 10 ms, so that an error in a
  // single pause would show in the total.
  std::int64_t counts = 0;
  std::size_t elements = 0;
  for (int i = 0; i < 10000; ++i) {
    const std::string_view pattern = patterns[static_cast<std::size_t>(random.draw_index(7, true))];
    send_pattern(speaker_, pattern, 600, timing.unit);
    keep_character_pause(speaker_, timing);
    // The element and its gap together: 3 + 1 units for a dash, 1 + 1 for a dot.
    for (const char symbol : pattern) counts += (symbol == '-' ? 4 : 2) * timing.unit;
    counts += (timing.char_gap - 1) * timing.unit;
    elements += pattern.size();
    if (i % 5 == 4) {
      keep_group_pause(speaker_, timing);
      counts += (timing.word_gap - timing.char_gap - 1) * timing.unit;
    }
  }
  EXPECT_EQ(machine_.now(), counts * milliseconds(10));
  const std::vector<Tone> sent = tones();
  ASSERT_EQ(sent.size(), elements);
  for (const Tone& tone : sent) {
    EXPECT_EQ(tone.start % milliseconds(10), 0);
    EXPECT_EQ(tone.end % milliseconds(10), 0);
  }
}

// The standard timing, read off the port writes in the same way: E, T (the fifth of a group),
// E, at the pitch asked; below 33 Hz only the spaces take time.
TEST_F(KeyingTest, TheStandardTimingKeysItsSpacesAtThePitchAsked) {
  const struct {
    std::int16_t wpm_rate, char_rate, frequency;
  } table[] = {{20, 20, 700}, {13, 18, 700}, {5, 18, 1000}, {120, 120, 600}};
  for (const auto& row : table) {
    machine_.port_log().clear();
    const StandardTiming t = compute_standard_timing(row.char_rate, row.wpm_rate);
    const pc::Nanoseconds start = machine_.now();
    send_pattern(speaker_, ".", row.frequency, t);
    keep_character_pause(speaker_, t);
    send_pattern(speaker_, "-", row.frequency, t);
    keep_character_pause(speaker_, t);
    keep_group_pause(speaker_, t);
    send_pattern(speaker_, ".", row.frequency, t);
    const std::string rates = std::to_string(row.wpm_rate) + "/" + std::to_string(row.char_rate);
    // The gap ending each pattern and the pauses after it add up to a whole space: the dash starts
    // one character_space after the dot ends, and the last dot one word_space after the dash ends.
    EXPECT_EQ(tones(),
              (std::vector<Tone>{
                  {start, start + t.unit, standard_divider(row.frequency)},
                  {start + t.unit + t.character_space, start + 4 * t.unit + t.character_space,
                   standard_divider(row.frequency)},
                  {start + 4 * t.unit + t.character_space + t.word_space,
                   start + 5 * t.unit + t.character_space + t.word_space,
                   standard_divider(row.frequency)},
              }))
        << rates;
  }

  machine_.port_log().clear();
  const StandardTiming t = compute_standard_timing(20, 13);
  const pc::Nanoseconds start = machine_.now();
  send_pattern(speaker_, "-.", 32, t);
  keep_character_pause(speaker_, t);
  EXPECT_TRUE(machine_.port_log().events().empty());
  // Two element gaps, then character_space less one unit, leave one unit plus character_space.
  EXPECT_EQ(machine_.now() - start, t.unit + t.character_space);
}

}  // namespace
}  // namespace grouptrainer
