#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "copydrill/console/base/fatal_error.h"
#include "copydrill/sound/music_player.h"
#include "copydrill/sound/tone_player.h"
#include "copydrill/testing/speaker_trace.h"
#include "pc/host/host_machine.h"
#include "pc/ports.h"
#include "pc/testing/port_event_log.h"

namespace copydrill {
namespace {

using ::testing::ElementsAre;

// The channel 2 divisors in the order they were loaded.
std::vector<int> loaded_divisors(const std::vector<pc::PortEvent>& events) {
  std::vector<int> divisors;
  for (const auto& [divisor, ticks] : sounded_tones(events)) divisors.push_back(divisor);
  return divisors;
}

void wait_until_idle(pc::Machine& machine, const TonePlayer& tones) {
  while (tones.remaining() != 0 || tones.queued() != 0) machine.wait_for_timer_interrupt();
}

// The timer thread runs the tick routine while the main flow queues: clean under
// ThreadSanitizer, with every tone sounded in order.
TEST(TonePlayerOnHost, PlaysAShortStringFromTheTimerThread) {
  pc::host::HostMachine machine({});
  pc::PortEventLog log;
  machine.add_port_listener(&log);
  BreakFlag break_flag;
  VariableRegistry variables;
  TonePlayer tones(machine, break_flag);
  MusicPlayer music(tones, variables);
  Real tempo = 255;
  // Built by appending: GCC 12 warns falsely on "literal" + string chains here.
  Text character = "MBMLT=";
  character.append(make_reference(variables.add(tempo))).append("L7;N50;P21;L21;N50;P21;");
  Text played = "X";
  played.append(make_reference(variables.add(character)));
  music.play_music(played);
  wait_until_idle(machine, tones);
  // Only the order is certain here: a descheduled main flow may stamp its writes late.
  EXPECT_THAT(loaded_divisors(log.events()), ElementsAre(1075, 2, 1075, 2));
  // Channel 0 is back at the standard divisor (written as 0).
  EXPECT_THAT(speaker_trace(log.events()).back(), testing::EndsWith(" timer 0"));
}

TEST(TonePlayerOnHost, ThousandsOfQueuedTonesAgainstAMainFlowThatKeepsQueueing) {
  pc::host::HostMachine machine({});
  pc::PortEventLog log;
  machine.add_port_listener(&log);
  BreakFlag break_flag;
  TonePlayer tones(machine, break_flag);
  tones.settings().background = true;
  constexpr int kTones = 2000;
  std::vector<int> expected;
  for (int i = 0; i < kTones; ++i) {
    const int frequency = 200 + (i % 50) * 20;
    tones.queue_tone(frequency, 1 + i % 2);
    expected.push_back(static_cast<int>(pc::kTimerClockHz / frequency));
  }
  wait_until_idle(machine, tones);
  EXPECT_EQ(loaded_divisors(log.events()), expected);
  tones.stop_sound();
  EXPECT_FALSE(tones.background_queue_in_use());
}

// A Ctrl-Break pressed on another thread, while the main flow waits for room in the full queue
// and the timer thread plays it, ends the wait with the break; the sound is off.
TEST(TonePlayerOnHost, ACtrlBreakFromAnotherThreadEndsTheWaitForRoom) {
  pc::host::HostMachine machine({});
  BreakFlag break_flag;
  TonePlayer tones(machine, break_flag);
  const pc::InstalledHandler routine = machine.set_break_handler([&] {
    tones.stop_sound();
    break_flag.set();
  });
  tones.settings().background = true;
  for (std::size_t i = 0; i <= ToneQueue::kBackgroundCapacity; ++i) tones.queue_tone(1000, 1000);
  std::thread breaker([&] { machine.press_ctrl_break(); });
  EXPECT_THROW(tones.queue_tone(1000, 1000), BreakRequested);
  breaker.join();
  EXPECT_EQ(tones.remaining(), 0);
  EXPECT_EQ(machine.in(pc::port::kSpeakerControl)&0x03, 0);
}

}  // namespace
}  // namespace copydrill
