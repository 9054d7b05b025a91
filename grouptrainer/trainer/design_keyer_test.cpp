/*
 * Checks the keyer from the outside, on a simulated machine: patterns and pauses go through the
 * real Speaker, and the tests read back the port writes as tones and the machine's clock as
 * elapsed time. Silence leaves no port write, so a pause shows only as the distance between two
 * tones or in the clock. Expected times are exact, with no tolerance.
 */
#include "grouptrainer/trainer/design_keyer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "grouptrainer/testing/tone_trace.h"
#include "grouptrainer/trainer/character_set.h"
#include "grouptrainer/trainer/random_draw.h"
#include "pc/sim/testing/test_machine.h"

namespace grouptrainer {
namespace {

using pc::milliseconds;

class DesignKeyerTest : public testing::Test {
 protected:
  std::vector<Tone> tones() const { return tones_of(machine_.port_log().events()); }

  // Takes the words rate first, while `set_rates` takes the character rate first; the swap happens
  // here.
  void set(std::int16_t wpm_rate, std::int16_t char_rate, std::int16_t frequency) {
    keyer_.set_rates(char_rate, wpm_rate);
    keyer_.set_frequency(frequency);
  }

  // Declared in this order because the speaker holds a reference to the machine and the keyer one
  // to the speaker.
  pc::sim::TestMachine machine_;
  Speaker speaker_{machine_};
  DesignKeyer keyer_{speaker_};
};

TEST_F(DesignKeyerTest, TheLetterEAtTwentyWordsPerMinute) {
  set(20, 20, 700);
  keyer_.send_pattern(patterns[static_cast<std::size_t>(index_of_char('E'))]);
  // The divider is 1331000 div 700 = 1901. The tone starts at 0, and the clock ends at 120 ms
  // because the element gap follows the last element too.
  EXPECT_EQ(tones(), (std::vector<Tone>{{0, milliseconds(60), 1901}}));
  EXPECT_EQ(machine_.now(), milliseconds(120));
}

TEST_F(DesignKeyerTest, TheFullStopAtUnitSixTakesOnePointZeroEightSeconds) {
  set(20, 20, 1000);  // unit 6
  keyer_.send_pattern(".-.-.-");
  const std::vector<Tone> sent = tones();
  ASSERT_EQ(sent.size(), 6u);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    EXPECT_EQ(sent[i].length(), milliseconds(i % 2 == 0 ? 60 : 180)) << i;
    if (i > 0) {
      EXPECT_EQ(sent[i].start - sent[i - 1].end, milliseconds(60)) << i;
    }
  }
  // Three dots and three dashes make 12 units, the six element gaps 6 more: 18 units of 60 ms.
  EXPECT_EQ(machine_.now(), milliseconds(1080));
}

TEST_F(DesignKeyerTest, ThirtyThreeHertzSoundsAndThirtyTwoIsSilentAndTakesNoTime) {
  set(20, 20, 33);  // unit 6
  keyer_.send_pattern("-");
  ASSERT_EQ(tones().size(), 1u);
  // 1331000 div 33, still within the 16 bits of the divider.
  EXPECT_EQ(tones()[0].divider, 40333u);
  EXPECT_EQ(machine_.now(), milliseconds(240));

  machine_.port_log().clear();
  keyer_.set_frequency(32);
  keyer_.send_pattern("-");  // only the element gap remains
  EXPECT_TRUE(machine_.port_log().events().empty());
  // The 240 ms from before plus one gap of 60 ms; the dash itself added nothing.
  EXPECT_EQ(machine_.now(), milliseconds(300));
}

// Dot, dash and the pauses after a character and after a group, read off the port writes:
// E, T (the fifth of a group), E. The same whether both rates come together or the words rate
// comes after, on its own.
TEST_F(DesignKeyerTest, TheTimingTableHoldsToTheNanosecond) {
  // Milliseconds throughout. A character pause is char_gap units, a group pause word_gap - 1:
  // 13/18 has unit 6 and gaps 14 and 6, hence 6 x 60 = 360 and 13 x 60 = 780. The clock runs on
  // from row to row, so only differences are compared.
  const struct {
    std::int16_t wpm_rate, char_rate;
    pc::Nanoseconds dot, dash, character_pause, group_pause;
  } table[] = {
      {20, 20, 60, 180, 180, 360},  {13, 18, 60, 180, 360, 780}, {10, 20, 60, 180, 600, 1440},
      {5, 18, 60, 180, 1380, 3180}, {20, 25, 40, 120, 160, 400}, {5, 5, 240, 720, 720, 1440},
      {120, 120, 10, 30, 30, 60},
  };
  for (const bool words_rate_after : {false, true}) {
    for (const auto& row : table) {
      machine_.port_log().clear();
      if (words_rate_after) {
        set(row.char_rate, row.char_rate, 700);
        // Replaces the 7 and 3 that equal rates gave; the unit must stay that of the character
        // rate.
        keyer_.set_wpm_rate(row.wpm_rate);
      } else {
        set(row.wpm_rate, row.char_rate, 700);
      }
      keyer_.send_pattern(".");
      keyer_.keep_character_pause();
      keyer_.send_pattern("-");
      keyer_.keep_character_pause();
      keyer_.keep_group_pause();
      // Its start marks the end of the group pause, which could not be measured otherwise.
      keyer_.send_pattern(".");
      const std::vector<Tone> sent = tones();
      ASSERT_EQ(sent.size(), 3u);
      const std::string rates = std::to_string(row.wpm_rate) + "/" + std::to_string(row.char_rate) +
                                (words_rate_after ? " after" : "");
      EXPECT_EQ(sent[0].length(), milliseconds(row.dot)) << rates;
      EXPECT_EQ(sent[1].start - sent[0].end, milliseconds(row.character_pause)) << rates;
      EXPECT_EQ(sent[1].length(), milliseconds(row.dash)) << rates;
      EXPECT_EQ(sent[2].start - sent[1].end, milliseconds(row.group_pause)) << rates;
    }
  }
}

TEST_F(DesignKeyerTest, TenThousandPracticeCharactersEndAtTheSumOfTheirDurations) {
  machine_.set_time_limit(pc::seconds(4 * 3600));  // about three hours of sending
  set(13, 18, 600);
  const std::int16_t unit = compute_unit(18);
  const Spacing spacing = compute_spacing(18, 13);
  RandomDraw random;
  random.seed_random(30);
  std::int64_t counts = 0;
  std::size_t elements = 0;
  for (int i = 0; i < 10000; ++i) {
    const std::string_view pattern = patterns[static_cast<std::size_t>(random.draw_index(7, true))];
    keyer_.send_pattern(pattern);
    keyer_.keep_character_pause();
    // Each element with its gap: 3 + 1 units for a dash, 1 + 1 for a dot. At 13/18 the character
    // pause then adds 5 units and the group pause 7.
    for (const char symbol : pattern) counts += (symbol == '-' ? 4 : 2) * unit;
    counts += (spacing.char_gap - 1) * unit;
    elements += pattern.size();
    if (i % 5 == 4) {
      keyer_.keep_group_pause();
      counts += (spacing.word_gap - spacing.char_gap - 1) * unit;
    }
  }
  EXPECT_EQ(machine_.now(), counts * milliseconds(10));
  const std::vector<Tone> sent = tones();
  ASSERT_EQ(sent.size(), elements);
  for (const Tone& tone : sent) {
    // The first tone starts at 0 and every length is a whole number of counts, so an edge off the
    // 10 ms grid would mean drift.
    EXPECT_EQ(tone.start % milliseconds(10), 0);
    EXPECT_EQ(tone.end % milliseconds(10), 0);
  }
}

TEST_F(DesignKeyerTest, RatesOutsideOneTo120AreRefused) {
  // The stored character rate is still 0, and that is what gets refused, not the 13.
  EXPECT_THROW(keyer_.set_wpm_rate(13), std::invalid_argument);  // no character rate yet
  EXPECT_THROW(keyer_.set_rates(0, 13), std::invalid_argument);
  keyer_.set_rates(18, 13);
  EXPECT_THROW(keyer_.set_wpm_rate(121), std::invalid_argument);
}

}  // namespace
}  // namespace grouptrainer
