/*
 * Drives a tone player on a simulated machine and checks what reaches the ports, how far time has
 * moved and how much memory is held. Fixture ties a machine, a break flag and a player together; a
 * test queues tones, lets simulated time pass with sleep_until or inside a queue_tone that has to
 * wait, then reads the port log. The clock stands still through a queue_tone that need not wait,
 * so machine.now() after a call shows how long it was held up.
 */
#include "copydrill/sound/tone_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "copydrill/console/base/fatal_error.h"
#include "copydrill/testing/speaker_trace.h"
#include "pc/sim/testing/test_machine.h"

namespace copydrill {
namespace {

using ::testing::ElementsAre;

// A fast tick is 2048 timer counts, so 32 of them make the 65536 counts of one standard clock
// tick. The product is converted in one go; two spans converted apart and added can round
// differently from one long span.
constexpr pc::Nanoseconds fast_ticks(std::int64_t n) {
  return pc::timer_counts_to_nanoseconds(n * 2048);
}

// Counts the bytes it has handed out and not yet been given back.
class CountingResource : public std::pmr::memory_resource {
 public:
  // Falls again on release, so 0 means everything was given back, while obtained only grows.
  std::size_t in_use = 0;
  std::size_t obtained = 0;

 private:
  void* do_allocate(std::size_t bytes, std::size_t alignment) override {
    in_use += bytes;
    ++obtained;
    return std::pmr::new_delete_resource()->allocate(bytes, alignment);
  }
  void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override {
    in_use -= bytes;
    std::pmr::new_delete_resource()->deallocate(p, bytes, alignment);
  }
  // Each instance keeps its own count, so a block given back through another one would leave both
  // counts wrong.
  bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
    return this == &other;
  }
};

// The player works on this machine and this flag, so they are declared before it: built first and
// destroyed last.
struct Fixture {
  explicit Fixture(std::pmr::memory_resource* storage = std::pmr::new_delete_resource())
      : tones(machine, break_flag, storage) {}
  pc::sim::TestMachine machine;
  BreakFlag break_flag;
  TonePlayer tones;
};

TEST(TonePlayer, EveryThirtySecondFastTickGoesToTheSystemRoutine) {
  Fixture f;
  f.tones.settings().background = true;
  // 320 + 320 fast ticks make 640, and 640 / 32 = 20 ticks for the system routine.
  f.tones.queue_tone(1000, 320);
  f.tones.queue_tone(0, 320);
  f.machine.sleep_until(fast_ticks(640));
  EXPECT_EQ(f.tones.remaining(), 0);
  EXPECT_EQ(f.machine.clock_tick_count(), 20u);
  // The other ticks are acknowledged by the tick routine, the 32nd by the system routine.
  EXPECT_EQ(f.machine.end_of_interrupt_count(), 640u);
  // Back at the standard rate, the count goes on at 18.2 a second.
  f.machine.sleep_until(fast_ticks(640) + pc::seconds(10) + 1);
  EXPECT_EQ(f.machine.clock_tick_count(), 20u + 182u);
}

TEST(TonePlayer, BackgroundStorageIsHeldOnlyWhilePlaying) {
  CountingResource storage;
  Fixture f(&storage);
  f.tones.queue_tone(1000, 5);  // foreground: the resident queue serves
  EXPECT_EQ(storage.obtained, 0u);
  f.tones.settings().background = true;
  f.tones.queue_tone(1000, 5);
  EXPECT_TRUE(f.tones.background_queue_in_use());
  // 256 entries of two 16-bit fields: 256 * 4 = 1024 bytes.
  EXPECT_EQ(storage.in_use, ToneQueue::kBackgroundCapacity * sizeof(ToneEntry));
  EXPECT_EQ(storage.in_use, 1024u);
  // Both tones are over by tick 10, so the storage has come back at interrupt time, without a call
  // from the main flow.
  f.machine.sleep_until(fast_ticks(20));
  EXPECT_EQ(storage.in_use, 0u);
  EXPECT_FALSE(f.tones.background_queue_in_use());
  f.tones.queue_tone(1000, 5);
  EXPECT_EQ(storage.obtained, 2u);
  f.tones.stop_sound();
  EXPECT_EQ(storage.in_use, 0u);
}

TEST(TonePlayer, WithoutStorageTheResidentQueueStillPlaysEveryToneWithoutGaps) {
  Fixture f(std::pmr::null_memory_resource());
  f.tones.settings().background = true;
  // This tone goes straight on to the speaker and leaves the single entry free for the next. The
  // third tone finds the entry taken and waits until tick 10, when the second starts.
  f.tones.queue_tone(1000, 10);
  f.tones.queue_tone(2000, 10);
  EXPECT_EQ(f.machine.now(), 0);  // the one entry waits behind the sounding tone
  f.tones.queue_tone(3000, 10);
  EXPECT_EQ(f.machine.now(), fast_ticks(10));
  EXPECT_FALSE(f.tones.background_queue_in_use());
  f.machine.sleep_until(fast_ticks(100));
  EXPECT_THAT(sounded_tones(f.machine.port_log().events()),
              ElementsAre(std::pair{1193, 10}, std::pair{596, 10}, std::pair{397, 10}));
}

TEST(TonePlayer, RefusesFrequenciesAndDurationsOutsideTheirRanges) {
  Fixture f;
  // 18 Hz would need a divisor above 65535, too large for 16 bits, and 596591 Hz one below 2. 0 Hz
  // is not in the list because it queues a rest; 65536 is one more than a 16-bit duration holds.
  for (const auto& [frequency, duration] : std::vector<std::pair<int, int>>{
           {18, 10}, {-1, 10}, {1, 10}, {596591, 10}, {1000, 0}, {1000, -5}, {1000, 65536}}) {
    SCOPED_TRACE(testing::Message() << frequency << " Hz " << duration << " ticks");
    try {
      f.tones.queue_tone(frequency, duration);
      ADD_FAILURE() << "accepted";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.kind(), ErrorKind::illegal_function_call);
    }
  }
  EXPECT_TRUE(f.machine.port_log().events().empty());
  f.tones.queue_tone(19, 65535);
  // Waits out the 65535 ticks of the tone before and returns as its own tone starts. Time does not
  // move after that, so this tone has no end in the log and its length reads -1.
  f.tones.queue_tone(596590, 1);
  EXPECT_THAT(sounded_tones(f.machine.port_log().events()),
              ElementsAre(std::pair{62798, 65535}, std::pair{2, -1}));
}

TEST(TonePlayer, BreakFlagStopsQueueingBeforeAndDuringTheFullQueueWait) {
  Fixture f;
  f.break_flag.set();
  EXPECT_THROW(f.tones.queue_tone(1000, 10), BreakRequested);
  // The throw uses the flag up; left set, it would end the calls below as well.
  EXPECT_FALSE(f.break_flag.is_set());
  EXPECT_TRUE(f.machine.port_log().events().empty());

  f.tones.settings().background = true;
  // One tone sounds and 256 wait, which fills the background queue.
  for (int i = 0; i < 257; ++i) f.tones.queue_tone(1000, 10);
  // The break flag is set (without stopping the sound) while the queue is full.
  const pc::InstalledHandler watch =
      f.machine.set_timer_handler([&, tick = f.machine.timer_handler()] {
        // The player's routine runs first, so the sound goes on as usual. No room appears before
        // tick 10, so a wait that ends at tick 3 was ended by the flag.
        tick();
        if (f.machine.now() >= fast_ticks(3)) f.break_flag.set();
      });
  EXPECT_THROW(f.tones.queue_tone(1000, 10), BreakRequested);
  EXPECT_EQ(f.machine.now(), fast_ticks(3));
}

// A Ctrl-Break whose routine stops the sound and sets the flag, as the program's does, ends
// either wait at the break: the foreground wait for the tone before, the wait for room.
TEST(TonePlayer, ACtrlBreakEndsEitherWaitAtTheBreak) {
  const struct {
    const char* name;
    bool background;
    int tones_before;
  } cases[] = {{"foreground wait", false, 1}, {"full queue", true, 257}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    const pc::InstalledHandler routine = f.machine.set_break_handler([&] {
      f.tones.stop_sound();
      f.break_flag.set();
    });
    f.tones.settings().background = c.background;
    for (int i = 0; i < c.tones_before; ++i) f.tones.queue_tone(1000, 100);
    // A fast tick lasts about 1.7 ms, so this moment lies between ticks 30 and 31: the wait must
    // end at the break itself, not at the next tick.
    const pc::Nanoseconds at = fast_ticks(30) + pc::milliseconds(1);
    f.machine.schedule_ctrl_break(at);
    EXPECT_THROW(f.tones.queue_tone(1000, 100), BreakRequested);
    EXPECT_EQ(f.machine.now(), at);
    EXPECT_EQ(f.tones.remaining(), 0);
  }
}

TEST(TonePlayer, StopSoundWorksFromTheMainFlowAndAtInterruptTime) {
  Fixture f;
  f.tones.settings().background = true;
  f.tones.queue_tone(1000, 100);
  f.tones.queue_tone(1000, 100);
  f.tones.stop_sound();
  EXPECT_EQ(f.tones.remaining(), 0);
  EXPECT_EQ(f.tones.queued(), 0u);
  f.tones.queue_tone(1000, 100);
  f.tones.queue_tone(1000, 100);
  const pc::InstalledHandler routine = f.machine.set_break_handler([&] { f.tones.stop_sound(); });
  f.machine.schedule_ctrl_break(fast_ticks(50));
  // Two full tones would last until tick 200. Sleeping past that shows that the queued one does
  // not start after the break at 50.
  f.machine.sleep_until(fast_ticks(300));
  EXPECT_THAT(speaker_trace(f.machine.port_log().events()),
              ElementsAre("0 timer 2048", "0 mode B6", "0 speaker on", "0 divisor 1193",
                          "0 speaker off", "0 timer 0", "0 timer 2048", "0 mode B6", "0 speaker on",
                          "0 divisor 1193", "50 speaker off", "50 timer 0"));
}

TEST(TonePlayer, ForegroundTonesHandOverWithoutTurningTheSpeakerOff) {
  Fixture f;
  f.tones.queue_tone(1000, 10);
  f.tones.queue_tone(2000, 10);
  EXPECT_EQ(f.machine.now(), fast_ticks(10));
  f.tones.queue_tone(0, 10);
  EXPECT_EQ(f.machine.now(), fast_ticks(10) + fast_ticks(10));  // timer restarted at 10
  f.machine.sleep_until(fast_ticks(100));
  EXPECT_THAT(speaker_trace(f.machine.port_log().events()),
              ElementsAre("0 timer 2048", "0 mode B6", "0 speaker on", "0 divisor 1193",
                          "10 timer 2048", "10 divisor 596", "20 timer 2048", "20 divisor 2",
                          "30 speaker off", "30 timer 0"));
}

TEST(TonePlayer, LeavingWhilePlayingPutsTheSystemRoutineBack) {
  pc::sim::TestMachine machine;
  BreakFlag break_flag;
  {
    TonePlayer tones(machine, break_flag);
    tones.settings().background = true;
    // 1000 fast ticks are about 1.7 seconds, so the player is destroyed in mid-tone.
    tones.queue_tone(1000, 1000);
  }
  machine.sleep_until(pc::seconds(10));  // would call into the dead player
  // Channel 0 is back at the standard divisor (written as 0).
  EXPECT_THAT(speaker_trace(machine.port_log().events()).back(), testing::EndsWith(" timer 0"));
}

}  // namespace
}  // namespace copydrill
