/*
 * Drives a StandardKeyer on a simulated machine and compares the port writes and the clock with
 * values from compute_standard_timing and standard_divider. What is tested is therefore how the
 * keyer stores and applies its settings, not the arithmetic of the timing itself.
 */
#include "grouptrainer/trainer/standard_keyer.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "grouptrainer/testing/tone_trace.h"
#include "pc/sim/testing/test_machine.h"

namespace grouptrainer {
namespace {

class StandardKeyerTest : public testing::Test {
 protected:
  std::vector<Tone> tones() const { return tones_of(machine_.port_log().events()); }

  // Each member is built from the one above it, so this order must stay.
  pc::sim::TestMachine machine_;
  Speaker speaker_{machine_};
  StandardKeyer keyer_{speaker_};
};

// Read off the port writes: E, T (the fifth of a group), E, at the pitch asked. The same whether
// both rates come together or the words rate comes after, on its own.
TEST_F(StandardKeyerTest, KeysItsSpacesAtThePitchAsked) {
  const struct {
    std::int16_t wpm_rate, char_rate, frequency;
  } table[] = {{20, 20, 700}, {13, 18, 700}, {5, 18, 1000}, {120, 120, 600}};
  for (const bool words_rate_after : {false, true}) {
    for (const auto& row : table) {
      machine_.port_log().clear();
      // In the second pass the words rate first equals the character rate, so in the 13/18 and
      // 5/18 rows the wider spaces can come only from set_wpm_rate.
      keyer_.set_rates(row.char_rate, words_rate_after ? row.char_rate : row.wpm_rate);
      if (words_rate_after) keyer_.set_wpm_rate(row.wpm_rate);
      keyer_.set_frequency(row.frequency);
      const StandardTiming t = compute_standard_timing(row.char_rate, row.wpm_rate);
      const std::uint16_t divider = standard_divider(static_cast<std::uint16_t>(row.frequency));
      // The clock runs on from row to row, so expected times are offsets from here.
      const pc::Nanoseconds start = machine_.now();
      keyer_.send_pattern(".");
      keyer_.keep_character_pause();
      keyer_.send_pattern("-");
      keyer_.keep_character_pause();
      keyer_.keep_group_pause();
      keyer_.send_pattern(".");
      const std::string rates = std::to_string(row.wpm_rate) + "/" + std::to_string(row.char_rate) +
                                (words_rate_after ? " after" : "");
      EXPECT_EQ(
          tones(),
          (std::vector<Tone>{
              {start, start + t.unit, divider},
              {start + t.unit + t.character_space, start + 4 * t.unit + t.character_space, divider},
              {start + 4 * t.unit + t.character_space + t.word_space,
               start + 5 * t.unit + t.character_space + t.word_space, divider},
          }))
          << rates;
    }
  }
}

TEST_F(StandardKeyerTest, BelowThirtyThreeHertzOnlyTheSpacesTakeTime) {
  keyer_.set_rates(20, 13);
  keyer_.set_frequency(32);
  const StandardTiming t = compute_standard_timing(20, 13);
  keyer_.send_pattern("-.");
  keyer_.keep_character_pause();
  EXPECT_TRUE(machine_.port_log().events().empty());
  // The dash and the dot leave one gap each, and the pause adds character_space less one unit.
  EXPECT_EQ(machine_.now(), t.unit + t.character_space);
}

TEST_F(StandardKeyerTest, RatesOutsideOneTo120AreRefused) {
  // The stored character rate starts at 0, which the timing computation refuses even though 13 is
  // valid.
  EXPECT_THROW(keyer_.set_wpm_rate(13), std::invalid_argument);  // no character rate yet
  EXPECT_THROW(keyer_.set_rates(121, 13), std::invalid_argument);
  // With a valid character rate stored, the refusal below can come only from the words rate of 0.
  keyer_.set_rates(18, 13);
  EXPECT_THROW(keyer_.set_wpm_rate(0), std::invalid_argument);
}

}  // namespace
}  // namespace grouptrainer
