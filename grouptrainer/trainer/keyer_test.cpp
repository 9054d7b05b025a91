#include "grouptrainer/trainer/keyer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "grouptrainer/testing/tone_trace.h"
#include "pc/sim/testing/test_machine.h"

namespace grouptrainer {
namespace {

using pc::milliseconds;

// Each style keys with its own timing and pitch: an E at 13 of 18 words per minute and 700 Hz,
// with the pause after it.
TEST(Keyer, TheStyleChoosesTheTiming) {
  const struct {
    TimingStyle style;
    std::uint16_t divider;
    pc::Nanoseconds dot, character_pause;
  } table[] = {
      {TimingStyle::design, 1901, milliseconds(60), milliseconds(360)},
      {TimingStyle::standard, 1705, 66'666'667, 402'429'150},
  };
  for (const auto& row : table) {
    pc::sim::TestMachine machine;
    Speaker speaker(machine);
    const std::unique_ptr<Keyer> keyer = make_keyer(row.style, speaker);
    keyer->set_rates(18, 13);
    keyer->set_frequency(700);
    keyer->send_pattern(".");
    keyer->keep_character_pause();
    const auto style = static_cast<int>(row.style);
    EXPECT_EQ(tones_of(machine.port_log().events()), (std::vector<Tone>{{0, row.dot, row.divider}}))
        << style;
    EXPECT_EQ(machine.now(), row.dot + row.character_pause) << style;
  }
}

}  // namespace
}  // namespace grouptrainer
