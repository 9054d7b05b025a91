#include "pc/host/host_machine.h"

#include <gtest/gtest.h>

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "pc/ports.h"
#include "pc/testing/thread_wake_ups.h"

namespace pc::host {
namespace {

void load_channel0(Machine& machine, int divisor) {
  machine.out(port::kTimerChannel0, static_cast<std::uint8_t>(divisor & 0xFF));
  machine.out(port::kTimerChannel0, static_cast<std::uint8_t>((divisor >> 8) & 0xFF));
}

// The timer thread and the main flow share state only under the interrupt lock: clean under
// ThreadSanitizer, and no update is lost.
TEST(HostMachine, TimerThreadAndMainFlowShareStateUnderTheInterruptLock) {
  HostMachine machine({});
  std::int64_t shared = 0;  // guarded by the interrupt lock
  std::int64_t ticks = 0;
  std::vector<Nanoseconds> stamps;
  const InstalledHandler counting = machine.set_timer_handler([&] {
    ++shared;
    ++ticks;
    if (stamps.size() < 64) stamps.push_back(machine.now());
  });
  load_channel0(machine, 2048);
  for (int i = 0; i < 20000; ++i) {
    std::lock_guard lock(machine.interrupt_lock());
    ++shared;
  }
  while (machine.timer_interrupt_count() < 20) machine.wait_for_timer_interrupt();
  const InstalledHandler again = machine.set_timer_handler(machine.timer_handler());
  std::lock_guard lock(machine.interrupt_lock());
  EXPECT_EQ(shared, 20000 + ticks);
  // Each handler saw its ideal time: consecutive stamps are one period of 2048 apart.
  for (std::size_t i = 1; i < stamps.size(); ++i) {
    const Nanoseconds gap = stamps[i] - stamps[i - 1];
    EXPECT_TRUE(gap == 1716421 || gap == 1716422) << gap;
  }
}

std::set<pid_t> thread_ids() {
  std::set<pid_t> ids;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
    ids.insert(static_cast<pid_t>(std::stol(entry.path().filename().string())));
  }
  return ids;
}

std::uint64_t standard_ticks_due(Nanoseconds t) {
  PeriodicSchedule schedule;
  schedule.restart(0, kStandardTimerDivisor);
  std::uint64_t ticks = 0;
  for (; schedule.next_tick() <= t; schedule.advance()) ++ticks;
  return ticks;
}

// With only the standard routine on the vector and nobody waiting for a tick, the timer thread
// sleeps through; every count read is still exactly the ticks due by then, a handler put on
// comes after them, and a wait for the timer interrupt gets its tick.
TEST(HostMachine, StandardTicksCostNoWakeUpAndAreCountedExactly) {
  const std::set<pid_t> before = thread_ids();
  HostMachine machine({});
  pid_t timer_thread = 0;
  for (const pid_t id : thread_ids()) {
    if (!before.contains(id)) timer_thread = id;
  }
  ASSERT_NE(timer_thread, 0);
  machine.sleep_until(machine.now() + milliseconds(20));
  const long switches = thread_wake_ups(timer_thread);
  for (int i = 0; i < 4; ++i) {
    machine.sleep_until(machine.now() + milliseconds(70));
    const Nanoseconds earliest = machine.now();  // the flow's time: its deadline, woken late
    const std::uint64_t ticks = machine.clock_tick_count();
    const InterruptMark mark = machine.interrupt_mark();
    const std::uint64_t acknowledged = machine.end_of_interrupt_count();
    const Nanoseconds latest = machine.real_now();
    EXPECT_GE(ticks, standard_ticks_due(earliest));
    EXPECT_LE(acknowledged, standard_ticks_due(latest));
    EXPECT_LE(ticks, mark.timer_interrupts);
    EXPECT_LE(mark.timer_interrupts, acknowledged);
  }
  EXPECT_EQ(thread_wake_ups(timer_thread), switches);

  // The ticks before a handler comes on were the standard routine's.
  std::atomic<std::uint64_t> seen{0};
  const Nanoseconds installing = machine.now();
  InstalledHandler counting =
      machine.set_timer_handler([&] { seen.store(machine.clock_tick_count()); });
  const Nanoseconds installed = machine.real_now();
  machine.wait_for_timer_interrupt();
  EXPECT_GE(seen.load(), standard_ticks_due(installing));
  EXPECT_LE(seen.load(), standard_ticks_due(installed));

  // Back to the standard routine alone: a wait for the interrupt still ends at a tick.
  counting.restore();
  const std::uint64_t interrupts = machine.timer_interrupt_count();
  machine.wait_for_timer_interrupt();
  EXPECT_GT(machine.timer_interrupt_count(), interrupts);
}

TEST(HostMachine, SleepsEndAtTheirDeadlinesAndKeepThemAsTheTimeOfWhatFollows) {
  HostMachine machine({});
  const Nanoseconds deadline = machine.now() + milliseconds(20);
  machine.sleep_until(deadline);
  EXPECT_GE(machine.real_now(), deadline);
  // Port writes right after a wait are stamped with the deadline, not with the late wake-up
  // (unless the machine is so loaded that the wake-up came later than the grace).
  const Nanoseconds stamp = machine.now();
  EXPECT_TRUE(stamp == deadline || machine.real_now() - deadline >= HostMachine::kDeadlineGrace);
}

// A deadline is kept only until the flow waits for something else: woken by a key, it goes on
// at the key's time, so what it sounds then does not start back at the old deadline.
TEST(HostMachine, AKeyWaitEndsTheDeadlinesHold) {
  HostMachine machine({});
  const Nanoseconds deadline = machine.now() + milliseconds(5);
  machine.sleep_until(deadline);
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    machine.type_key(printable_key('k'));
  });
  EXPECT_TRUE(machine.wait_key_until(kForever));
  typist.join();
  EXPECT_GE(machine.now(), deadline + milliseconds(60));
}

TEST(HostMachine, KeysFromAnotherThreadWakeAKeyWait) {
  HostMachine machine({});
  std::thread typist([&] { machine.type_key(printable_key('k')); });
  EXPECT_EQ(machine.read_key().character, 'k');
  typist.join();
  EXPECT_FALSE(machine.wait_key_until(machine.now() + milliseconds(5)));

  // A Ctrl-Break wakes it too, with no key: pressed until the wait is over.
  const InstalledHandler routine = machine.set_break_handler([] {});
  std::atomic<bool> woken{false};
  std::thread breaker([&] {
    while (!woken.load()) {
      machine.press_ctrl_break();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_FALSE(machine.wait_key_until(kForever));
  woken.store(true);
  breaker.join();
}

// A key pressed on another thread (a front end's) wakes a wait for the keyboard's codes, and the
// flow goes on at the code's own time, so that what it writes to the ports then is stamped with
// it, and never back before the flow's time.
TEST(HostMachine, AKeyPressWakesAWaitForCodesAndTheFlowGoesOnAtItsTime) {
  HostMachine machine({});
  EXPECT_FALSE(machine.reports_key_releases());
  std::thread front_end([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    machine.press_key(place::kSpace);
  });
  EXPECT_TRUE(machine.wait_key_change_until(kForever));
  front_end.join();
  const KeyChange press = *machine.poll_key_change();
  EXPECT_TRUE(press.pressed);
  EXPECT_EQ(machine.now(), press.time);
  EXPECT_FALSE(machine.wait_key_change_until(machine.now() + milliseconds(5)));
  // A code that came while the flow slept past it: the flow keeps its own later time.
  const Nanoseconds deadline = machine.now() + milliseconds(20);
  std::thread late([&] { machine.release_key(place::kSpace); });
  late.join();
  machine.sleep_until(deadline);
  EXPECT_TRUE(machine.wait_key_change_until(kForever));
  EXPECT_LT(machine.poll_key_change()->time, deadline);
  EXPECT_EQ(machine.now(), deadline);
}

// Stops the machine, so that its waits throw, unless the test is done by then: a wait that is
// never woken fails the test instead of hanging it.
class Watchdog {
 public:
  Watchdog(Machine& machine, std::chrono::seconds limit)
      : thread_([this, &machine, limit] {
          std::unique_lock lock(mutex_);
          if (!done_signal_.wait_for(lock, limit, [this] { return done_; })) {
            machine.request_stop();
          }
        }) {}
  ~Watchdog() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_signal_.notify_all();
    thread_.join();
  }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  std::mutex mutex_;
  std::condition_variable done_signal_;
  bool done_ = false;
  std::thread thread_;  // last: starts once the rest exists
};

// A Ctrl-Break ends a wait for the timer interrupt, pressed after the mark the wait was given or
// on another thread during it; the machine is paused, so no interrupt could end it.
TEST(HostMachine, ACtrlBreakEndsAWaitForTheTimerInterrupt) {
  HostMachine machine({});
  const InstalledHandler routine = machine.set_break_handler([] {});
  machine.pause();
  const std::uint64_t interrupts = machine.timer_interrupt_count();
  const Watchdog watchdog(machine, std::chrono::seconds(30));
  const InterruptMark mark = machine.interrupt_mark();
  machine.press_ctrl_break();
  EXPECT_NO_THROW(machine.wait_for_timer_interrupt(mark));
  std::atomic<bool> woken{false};
  std::thread breaker([&] {
    while (!woken.load()) {
      machine.press_ctrl_break();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  EXPECT_NO_THROW(machine.wait_for_timer_interrupt());
  woken.store(true);
  breaker.join();
  EXPECT_EQ(machine.timer_interrupt_count(), interrupts);
  machine.resume();
}

TEST(HostMachine, AStopRequestEndsEveryWait) {
  HostMachine machine({});
  std::thread stopper([&] { machine.request_stop(); });
  EXPECT_THROW(machine.read_key(), RunStopped);
  stopper.join();
  EXPECT_THROW(machine.sleep_until(machine.now() + seconds(60)), RunStopped);
}

TEST(HostMachine, WhilePausedTheMachineStandsStillAndAfterwardsGoesOnWhereItStopped) {
  HostMachine machine({});
  load_channel0(machine, 2048);
  while (machine.timer_interrupt_count() < 3) machine.wait_for_timer_interrupt();
  std::atomic<bool> slept{false};
  std::atomic<bool> key_wait_ended{false};
  machine.pause();
  machine.pause();  // pauses nest
  const Nanoseconds stopped_at = machine.real_now();
  const std::uint64_t interrupts = machine.timer_interrupt_count();
  std::thread sleeper([&] {
    machine.sleep_until(stopped_at + milliseconds(1));
    slept.store(true);
  });
  std::thread key_waiter([&] {
    EXPECT_FALSE(machine.wait_key_until(stopped_at + milliseconds(1)));
    key_wait_ended.store(true);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  machine.resume();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // 80 ms went by; the clock did not move, no interrupt ran and no wait ended by its deadline.
  EXPECT_EQ(machine.real_now(), stopped_at);
  EXPECT_EQ(machine.now(), stopped_at);
  EXPECT_EQ(machine.timer_interrupt_count(), interrupts);
  EXPECT_FALSE(slept.load());
  EXPECT_FALSE(key_wait_ended.load());
  EXPECT_TRUE(machine.paused());

  machine.resume();
  EXPECT_FALSE(machine.paused());
  sleeper.join();
  key_waiter.join();
  EXPECT_TRUE(slept.load());
  EXPECT_GE(machine.real_now(), stopped_at + milliseconds(1));
  while (machine.timer_interrupt_count() < interrupts + 3) machine.wait_for_timer_interrupt();
  machine.resume();  // one resume too many changes nothing
  EXPECT_FALSE(machine.paused());
}

TEST(HostMachine, AStopRequestEndsAWaitThatAPauseHolds) {
  HostMachine machine({});
  machine.pause();
  std::thread stopper([&] { machine.request_stop(); });
  EXPECT_THROW(machine.sleep_until(machine.now() + milliseconds(1)), RunStopped);
  stopper.join();
}

}  // namespace
}  // namespace pc::host
