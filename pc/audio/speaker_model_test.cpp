/*
 * Feeds port writes to SpeakerModel and checks what it makes of them: which tones count as
 * audible, which writes are reported and which stamp a change carries. tone_on() builds the writes
 * that key a tone at time 0, and heard_after() replays such a list and looks at the final state
 * alone. The later tests collect what write() returns, because a change can carry a later stamp
 * than the write that caused it.
 */
#include "pc/audio/speaker_model.h"

#include <gtest/gtest.h>

#include "pc/ports.h"

namespace pc::audio {
namespace {

// The divisor goes out low byte first, so 1075 is 0x33 and then 0x04. The speaker bits come last:
// the tone is complete when it is switched on, and a replay reports one change for the start.
std::vector<PortEvent> tone_on(std::uint32_t divisor, std::uint8_t mode_byte = 0xB6,
                               std::uint8_t speaker = 0x03) {
  return {{0, port::kTimerControl, mode_byte},
          {0, port::kTimerChannel2, static_cast<std::uint8_t>(divisor & 0xFF)},
          {0, port::kTimerChannel2, static_cast<std::uint8_t>((divisor >> 8) & 0xFF)},
          {0, port::kSpeakerControl, speaker}};
}

std::uint32_t heard_after(const std::vector<PortEvent>& events) {
  SpeakerModel model;
  for (const PortEvent& e : events) model.write(e);
  return model.audible_divisor();
}

TEST(SpeakerModel, SoundsOnlyForASquareWaveWithGateAndDataOnAndAnAudiblePitch) {
  struct Case {
    const char* what;
    std::vector<PortEvent> events;
    std::uint32_t heard;
  };
  // The pitch is 1193180 Hz over the divisor: 75 gives 15909 Hz and 74 gives 16124 Hz, either side
  // of the limit. The lowest pitch is written as two zero bytes, which the timer counts as 65536.
  // An expected 0 means silence.
  const std::vector<Case> cases = {
      {"note 50", tone_on(1075), 1075},
      {"mode 7 is mode 3 too", tone_on(1075, 0xBE), 1075},
      {"lowest pitch", tone_on(65536 & 0xFFFF), 65536},
      {"gate only", tone_on(1075, 0xB6, 0x01), 0},
      {"data only", tone_on(1075, 0xB6, 0x02), 0},
      {"rate generator gives pulses, not a tone", tone_on(1075, 0xB4), 0},
      {"rest divisor", tone_on(2), 0},
      {"gap tone of about 18 kHz", tone_on(66), 0},
      {"15.9 kHz is heard", tone_on(75), 75},
      {"16.1 kHz is not", tone_on(74), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(heard_after(c.events), c.heard) << c.what;
}

TEST(SpeakerModel, ReportsEachChangeOfWhatIsHeardOnceWithItsStamp) {
  SpeakerModel model;
  std::vector<SpeakerChange> changes;
  const auto write = [&](Nanoseconds t, std::uint16_t p, std::uint8_t v) {
    if (const auto c = model.write({t, p, v})) changes.push_back(*c);
  };
  write(10, port::kTimerControl, 0xB6);
  write(10, port::kTimerChannel2, 0x33);
  write(10, port::kTimerChannel2, 0x04);  // 1075, speaker still off
  write(20, port::kSpeakerControl, 0x03);
  write(30, port::kSpeakerControl, 0x03);  // no change
  // The low byte alone must report nothing; the high byte completes the divisor 2 and gives the
  // single change to 0.
  write(40, port::kTimerChannel2, 0x02);
  write(40, port::kTimerChannel2, 0x00);  // rest divisor
  write(50, port::kTimerChannel2, 0x33);
  write(50, port::kTimerChannel2, 0x04);
  write(60, port::kTimerControl, 0xB6);  // mode byte: output holds until a divisor comes
  // 0x0466 is 1126. Coming out of silence there is no half cycle to finish, so the change keeps
  // the stamp of the write.
  write(70, port::kTimerChannel2, 0x66);
  write(70, port::kTimerChannel2, 0x04);
  write(80, port::kSpeakerControl, 0x00);
  write(90, port::kInterruptController, 0x20);
  const std::vector<SpeakerChange> expected = {{20, 1075}, {40, 0},    {50, 1075},
                                               {60, 0},    {70, 1126}, {80, 0}};
  EXPECT_EQ(changes, expected);
}

// Divisor 1000 started at time 0: its half cycles end every 1000 / 2 counts, 419048.26 ns.
TEST(SpeakerModel, ANewDivisorWhileSoundingTakesOverAtTheEndOfTheHalfCycleUnderWay) {
  struct Case {
    const char* what;
    std::vector<std::pair<Nanoseconds, std::uint32_t>> loads;  // after the start at 0
    std::vector<SpeakerChange> expected;
  };
  // 419'048 still lies before the end at 419048.26, while 419'049 has missed it and waits for the
  // next at 838096.5. After one second 2386 half cycles are over, so the takeover is the end of
  // the 2387th. Once 2000 has taken over, a half cycle lasts 838096.5 ns, which puts the next end
  // at 1257144.8. Expected stamps drop the fraction.
  const std::vector<Case> cases = {
      {"inside the first half cycle", {{100'000, 2000}}, {{0, 1000}, {419'048, 2000}}},
      {"exactly at its end", {{419'048, 2000}}, {{0, 1000}, {419'048, 2000}}},
      {"just after it", {{419'049, 2000}}, {{0, 1000}, {838'096, 2000}}},
      {"far into the tone", {{seconds(1), 2000}}, {{0, 1000}, {1'000'268'190, 2000}}},
      {"at the start itself", {{0, 2000}}, {{0, 1000}, {0, 2000}}},
      {"the next one counts from the takeover",
       {{100'000, 2000}, {500'000, 1000}},
       {{0, 1000}, {419'048, 2000}, {1'257'144, 1000}}},
      {"two before the takeover take it both",
       {{100'000, 2000}, {200'000, 3000}},
       {{0, 1000}, {419'048, 2000}, {419'048, 3000}}},
      {"an inaudible one is silence at once", {{100'000, 2}}, {{0, 1000}, {100'000, 0}}},
  };
  for (const Case& c : cases) {
    SpeakerModel model;
    std::vector<SpeakerChange> changes;
    auto events = tone_on(1000);
    for (const auto& [t, divisor] : c.loads) {
      events.push_back({t, port::kTimerChannel2, static_cast<std::uint8_t>(divisor & 0xFF)});
      events.push_back({t, port::kTimerChannel2, static_cast<std::uint8_t>(divisor >> 8)});
    }
    for (const PortEvent& e : events) {
      if (const auto change = model.write(e)) changes.push_back(*change);
    }
    EXPECT_EQ(changes, c.expected) << c.what;
  }
}

TEST(SpeakerModel, AsPlayedReportsEveryLoadWhileOnAtItsWriteInaudibleOrRepeated) {
  SpeakerModel model(SpeakerModel::Report::played);
  std::vector<SpeakerChange> changes;
  const auto load = [&](Nanoseconds t, std::uint32_t divisor) {
    // Both bytes are checked for a change, so a report after the low byte alone would show as an
    // extra entry.
    for (const std::uint8_t byte :
         {static_cast<std::uint8_t>(divisor & 0xFF), static_cast<std::uint8_t>(divisor >> 8)}) {
      if (const auto c = model.write({t, port::kTimerChannel2, byte})) changes.push_back(*c);
    }
  };
  model.write({0, port::kTimerControl, 0xB6});
  load(0, 66);  // speaker still off
  if (const auto c = model.write({10, port::kSpeakerControl, 0x03})) changes.push_back(*c);
  load(100'000, 1000);
  load(200'000, 1000);
  load(300'000, 2);
  if (const auto c = model.write({400'000, port::kSpeakerControl, 0x00})) changes.push_back(*c);
  // Here 66 and 2 appear as themselves, not as 0, and the load at 100'000 does not wait for a half
  // cycle to end.
  const std::vector<SpeakerChange> expected = {
      {10, 66}, {100'000, 1000}, {200'000, 1000}, {300'000, 2}, {400'000, 0}};
  EXPECT_EQ(changes, expected);
}

}  // namespace
}  // namespace pc::audio
