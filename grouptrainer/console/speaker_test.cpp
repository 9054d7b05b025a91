/*
 * Plays tones and gaps on a simulated machine and checks the stamped port writes and the clock.
 * Some tests compare the raw writes, others the tones rebuilt from them by tones_of. Start times
 * depend on the deadline the speaker keeps from one call to the next.
 */
#include "grouptrainer/console/speaker.h"

#include <gtest/gtest.h>

#include "grouptrainer/testing/tone_trace.h"
#include "pc/ports.h"
#include "pc/sim/testing/test_machine.h"

namespace grouptrainer {
namespace {

using pc::milliseconds;

class SpeakerTest : public testing::Test {
 protected:
  pc::sim::TestMachine machine_;
  Speaker speaker_{machine_};
};

TEST_F(SpeakerTest, ToneProgramsChannel2AndSwitchesTheSpeakerForItsCounts) {
  machine_.out(pc::port::kSpeakerControl, 0x30);  // other bits of port 61h are kept
  // The write above is logged too and would otherwise stand first among the events.
  machine_.port_log().clear();
  machine_.advance_to(milliseconds(5));
  // 1331000 / 33 gives 40333, sent low byte first. The tone runs 7 counts, from 5 to 75 ms, and
  // the last write puts back the 0x30 found before.
  speaker_.tone(33, 7);
  const std::vector<pc::PortEvent> expected = {
      {milliseconds(5), 0x43, 0xB6},       {milliseconds(5), 0x42, 40333 & 0xFF},
      {milliseconds(5), 0x42, 40333 >> 8}, {milliseconds(5), 0x61, 0x33},
      {milliseconds(75), 0x61, 0x30},
  };
  EXPECT_EQ(machine_.port_log().events(), expected);
  EXPECT_EQ(machine_.now(), milliseconds(75));
}

TEST_F(SpeakerTest, TheDividerIsTheDividendOverTheFrequency) {
  const struct {
    std::uint16_t frequency;
    // The division drops the remainder: 1331000 / 700 is 1901.4 and gives 1901.
    std::uint32_t divider;
  } cases[] = {{33, 40333}, {700, 1901}, {1000, 1331}, {20000, 66}, {65535, 20}};
  for (const auto& c : cases) {
    machine_.port_log().clear();
    speaker_.tone(c.frequency, 1);
    const std::vector<Tone> tones = tones_of(machine_.port_log().events());
    ASSERT_EQ(tones.size(), 1u);
    EXPECT_EQ(tones[0].divider, c.divider) << c.frequency;
    EXPECT_EQ(tones[0].length(), milliseconds(10));
  }
}

TEST_F(SpeakerTest, BelowThirtyThreeHertzThereIsNoSoundAndNoTime) {
  for (const std::uint16_t frequency : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{32}})
    speaker_.tone(frequency, 500);
  // The call returns before it touches the port or the clock.
  EXPECT_TRUE(machine_.port_log().events().empty());
  EXPECT_EQ(machine_.now(), 0);
}

TEST_F(SpeakerTest, AGapIsSilentAndTakesItsTime) {
  // The deadline starts at -10 ms, a full count before time 0, so this first gap starts at 0 and
  // not at the old deadline.
  speaker_.gap(12);
  EXPECT_TRUE(machine_.port_log().events().empty());
  EXPECT_EQ(machine_.now(), milliseconds(120));
  EXPECT_EQ(speaker_.last_deadline(), milliseconds(120));
}

TEST_F(SpeakerTest, ToneAndGapFollowOnFromTheLastDeadline) {
  speaker_.tone(1000, 6);
  speaker_.gap(6);
  speaker_.tone(1000, 18);
  const std::vector<Tone> tones = tones_of(machine_.port_log().events());
  ASSERT_EQ(tones.size(), 2u);
  // The tone ends at 60 ms, the gap at 120 and the second tone, 18 counts long, at 300.
  EXPECT_EQ(tones[0], (Tone{0, milliseconds(60), 1331}));
  EXPECT_EQ(tones[1], (Tone{milliseconds(120), milliseconds(300), 1331}));
}

TEST_F(SpeakerTest, AfterAnotherWaitTheNextToneStartsNow) {
  speaker_.tone(1000, 6);
  machine_.advance_to(milliseconds(1234));  // waiting for a key, say
  speaker_.tone(1000, 6);
  const std::vector<Tone> tones = tones_of(machine_.port_log().events());
  ASSERT_EQ(tones.size(), 2u);
  // The clock is 1174 ms past the old deadline, far more than one count, so the tone starts at the
  // present time.
  EXPECT_EQ(tones[1], (Tone{milliseconds(1234), milliseconds(1294), 1331}));
}

TEST_F(SpeakerTest, AZeroCountToneSwitchesOnAndOffAtOnce) {
  speaker_.tone(1000, 0);
  const std::vector<Tone> tones = tones_of(machine_.port_log().events());
  ASSERT_EQ(tones.size(), 1u);
  // On and off carry the same time stamp, yet the pair still counts as one tone.
  EXPECT_EQ(tones[0].length(), 0);
}

}  // namespace
}  // namespace grouptrainer
