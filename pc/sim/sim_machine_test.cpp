#include "pc/sim/sim_machine.h"

#include <gtest/gtest.h>

#include "pc/ports.h"
#include "pc/testing/port_event_log.h"

namespace pc::sim {
namespace {

// The timer takes its divisor low byte first: 2048 is 0x0800, so 0x00 goes out and then 0x08. A
// divisor of 0 counts as 65536, the slowest rate, about 18.2 ticks a second.
void load_channel0(Machine& machine, int divisor) {
  machine.out(port::kTimerChannel0, static_cast<std::uint8_t>(divisor & 0xFF));
  machine.out(port::kTimerChannel0, static_cast<std::uint8_t>((divisor >> 8) & 0xFF));
}

TEST(SimMachine, FastTicksFireAtTheirExactTimes) {
  SimMachine machine;
  std::vector<Nanoseconds> stamps;
  const InstalledHandler stamping =
      machine.set_timer_handler([&] { stamps.push_back(machine.now()); });
  load_channel0(machine, 2048);
  machine.sleep_until(seconds(1));

  // The timer clock runs at about 1.193 MHz, so a divisor of 2048 gives some 582.6 ticks in a
  // second.
  ASSERT_TRUE(stamps.size() == 582 || stamps.size() == 583) << stamps.size();
  for (std::size_t i = 0; i < stamps.size(); ++i) {
    const std::int64_t k = static_cast<std::int64_t>(i) + 1;
    // The expected time is worked out from the tick number with a single division. Adding up a
    // rounded period instead would drift further from it with each tick.
    ASSERT_EQ(stamps[i], k * 2048 * kNanosecondsPerSecond / kTimerClockHz) << "tick " << k;
  }
}

TEST(SimMachine, StandardRoutineCountsAndAcknowledgesAndCanBeChained) {
  SimMachine machine;
  machine.sleep_until(seconds(1));
  EXPECT_EQ(machine.clock_tick_count(), 18u);  // 18.2 a second
  EXPECT_EQ(machine.end_of_interrupt_count(), 18u);

  // A fast handler that hands every 32nd tick to the standard routine keeps the clock's rate.
  const InterruptHandler standard = machine.timer_handler();
  // 65536 / 2048 is 32, so 32 fast ticks last as long as one standard tick.
  int chain = 0;
  const InstalledHandler fast = machine.set_timer_handler([&] {
    chain = (chain + 1) % 32;
    if (chain == 0) standard();
  });
  load_channel0(machine, 2048);
  const Nanoseconds start = machine.now();
  machine.sleep_until(start + seconds(10));
  // 18 from the first second, and 182 from ten more at 18.2 a second.
  EXPECT_EQ(machine.clock_tick_count(), 18u + 182u);
}

TEST(SimMachine, HandlerMayPutTheStandardRoutineBackAndSlowTheTimer) {
  SimMachine machine;
  PortEventLog log;
  machine.add_port_listener(&log);
  int fast_ticks = 0;
  InstalledHandler fast;
  // The handler holds fast by reference, so the variable is declared first and assigned here; by
  // the time a tick comes it can restore itself.
  fast = machine.set_timer_handler([&] {
    if (++fast_ticks == 3) {
      fast.restore();
      load_channel0(machine, 0);
    }
  });
  load_channel0(machine, 2048);
  // The third fast tick comes at about 5.1 ms. The first standard tick follows some 54.9 ms later,
  // near 60 ms, and the next would come near 115 ms, after this sleep.
  machine.sleep_until(milliseconds(100));
  EXPECT_EQ(fast_ticks, 3);
  const auto events = log.events();
  // Two loads of two bytes each: the first pair at time 0, the second from inside the handler at
  // its third tick.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], (PortEvent{0, port::kTimerChannel0, 0x00}));
  EXPECT_EQ(events[1], (PortEvent{0, port::kTimerChannel0, 0x08}));
  const Nanoseconds third_tick = 3 * 2048 * kNanosecondsPerSecond / kTimerClockHz;
  EXPECT_EQ(events[3], (PortEvent{third_tick, port::kTimerChannel0, 0x00}));
  // The standard rate restarts from the moment it was loaded.
  EXPECT_EQ(machine.clock_tick_count(), 1u);
}

TEST(SimMachine, KeysTypedDuringASleepWaitInTheBuffer) {
  SimMachine machine;
  machine.schedule_key(milliseconds(30), printable_key('e'));
  machine.schedule_key(milliseconds(30), printable_key('t'));
  // No script has been loaded, so finding no key here is a plain empty answer and does not end the
  // run.
  EXPECT_FALSE(machine.poll_key());
  machine.sleep_until(milliseconds(100));
  EXPECT_EQ(machine.now(), milliseconds(100));
  EXPECT_EQ(machine.poll_key()->character, 'e');
  EXPECT_EQ(machine.poll_key()->character, 't');
  EXPECT_FALSE(machine.poll_key());
}

TEST(SimMachine, AKeyWaitReturnsWhenTheKeyArrivesOrAtTheDeadline) {
  SimMachine machine;
  machine.schedule_key(milliseconds(250), function_key(9));
  // The key is still 150 ms away, so the wait gives up at its deadline and the key stays scheduled
  // for the next one.
  EXPECT_FALSE(machine.wait_key_until(milliseconds(100)));
  EXPECT_EQ(machine.now(), milliseconds(100));
  EXPECT_TRUE(machine.wait_key_until(seconds(5)));
  EXPECT_EQ(machine.now(), milliseconds(250));
  EXPECT_EQ(machine.read_key(), function_key(9));
  // Nothing else can ever come: an endless wait ends the run instead of hanging.
  EXPECT_THROW(machine.read_key(), RunStopped);
}

TEST(SimMachine, AScriptEndsTheRunWhenUsedUpAndAKeyIsAskedFor) {
  SimMachine machine;
  machine.load_script(parse_key_script("x{wait 1s}"));
  EXPECT_EQ(machine.poll_key()->character, 'x');  // typed at once
  EXPECT_FALSE(machine.poll_key());               // the script still has its wait
  machine.sleep_until(milliseconds(999));
  EXPECT_FALSE(machine.peek_key());
  try {
    machine.read_key();
    FAIL() << "the run went on";
  } catch (const RunStopped& stopped) {
    EXPECT_EQ(stopped.reason(), RunStopped::Reason::script_used_up);
  }
  EXPECT_EQ(machine.now(), seconds(1));
  EXPECT_THROW(machine.poll_key(), RunStopped);
}

// A script's presses and releases arrive at their times as make and break codes, stamped
// with them; a wait for them also ends for a key typed alone, and a used-up script ends it.
TEST(SimMachine, KeyCodesArriveAtTheirTimesAndAWaitForThemEndsForAKeyToo) {
  SimMachine machine;
  EXPECT_TRUE(machine.reports_key_releases());
  machine.load_script(
      parse_key_script("{wait 1s}{down LCtrl}{wait 60ms}{up LCtrl}{wait 1s}x{wait 1s}"));
  EXPECT_FALSE(machine.poll_key_change());
  EXPECT_FALSE(machine.wait_key_change_until(milliseconds(500)));
  EXPECT_EQ(machine.now(), milliseconds(500));
  EXPECT_TRUE(machine.wait_key_change_until(kForever));
  EXPECT_EQ(machine.now(), seconds(1));
  EXPECT_TRUE(machine.key_held(place::kLeftCtrl));
  EXPECT_EQ(machine.poll_key_change(), (KeyChange{place::kLeftCtrl, true, seconds(1)}));
  EXPECT_FALSE(machine.poll_key());  // a Ctrl types nothing
  // A wait for a key alone does not end for a code.
  EXPECT_FALSE(machine.wait_key_until(milliseconds(1100)));
  EXPECT_EQ(machine.poll_key_change(), (KeyChange{place::kLeftCtrl, false, milliseconds(1060)}));
  EXPECT_FALSE(machine.key_held(place::kLeftCtrl));
  EXPECT_TRUE(machine.wait_key_change_until(kForever));
  EXPECT_EQ(machine.now(), milliseconds(2060));
  EXPECT_EQ(machine.poll_key()->character, 'x');
  try {
    machine.wait_key_change_until(kForever);
    FAIL() << "the run went on";
  } catch (const RunStopped& stopped) {
    EXPECT_EQ(stopped.reason(), RunStopped::Reason::script_used_up);
  }
  EXPECT_THROW(machine.poll_key_change(), RunStopped);
}

TEST(SimMachine, CtrlBreakRunsItsHandlerAtItsTimeUnderTheInterruptLock) {
  SimMachine machine;
  // No virtual time here is negative, so -1 would show that the handler did not run.
  Nanoseconds seen = -1;
  bool locked = false;
  const InstalledHandler routine = machine.set_break_handler([&] {
    seen = machine.now();
    locked = machine.interrupt_lock().held_by_this_thread();
  });
  machine.schedule_ctrl_break(milliseconds(40));
  machine.sleep_until(milliseconds(50));
  EXPECT_EQ(seen, milliseconds(40));
  EXPECT_TRUE(locked);
  EXPECT_FALSE(machine.poll_key());  // Ctrl-Break puts no key in the buffer
}

TEST(SimMachine, ACtrlBreakBeforeAnyHandlerArrivesWhenOneIsInstalled) {
  SimMachine machine;
  // Time 0 is already now, so this break is pressed within the call, before there is a handler for
  // it.
  machine.schedule_ctrl_break(0);
  machine.schedule_ctrl_break(milliseconds(10));
  machine.sleep_until(milliseconds(20));
  int heard = 0;
  bool locked = false;
  {
    const InstalledHandler first = machine.set_break_handler([&] {
      ++heard;
      locked = machine.interrupt_lock().held_by_this_thread();
    });
    // Installing the handler delivers the waiting break at once, with no sleep in between.
    EXPECT_EQ(heard, 1);  // one break waiting, however many came, as the break flag holds one
    EXPECT_TRUE(locked);
    // The handlers add 1, 10 and 100, so the sum tells which of them ran; a break left over for
    // this one would make 11.
    const InstalledHandler second = machine.set_break_handler([&] { heard += 10; });
    EXPECT_EQ(heard, 1);  // nothing more was waiting
  }
  // None installed again: a break in between is not lost either.
  machine.schedule_ctrl_break(milliseconds(30));
  machine.sleep_until(milliseconds(40));
  const InstalledHandler third = machine.set_break_handler([&] { heard += 100; });
  // 1 from the first handler and 100 from the third: the break at 30 ms came with no handler
  // installed and was kept for this one.
  EXPECT_EQ(heard, 101);
}

// A Ctrl-Break ends a wait for the timer interrupt at its time, as a busy wait would see its
// routine's doing; from a mark taken before the break, the wait returns at once.
TEST(SimMachine, ACtrlBreakEndsAWaitForTheTimerInterrupt) {
  SimMachine machine;
  machine.schedule_ctrl_break(milliseconds(10));
  machine.wait_for_timer_interrupt();
  EXPECT_EQ(machine.now(), milliseconds(10));
  EXPECT_EQ(machine.timer_interrupt_count(), 0u);
  const InterruptMark mark = machine.interrupt_mark();
  machine.press_ctrl_break();
  machine.wait_for_timer_interrupt(mark);
  EXPECT_EQ(machine.now(), milliseconds(10));
  machine.wait_for_timer_interrupt();
  EXPECT_EQ(machine.timer_interrupt_count(), 1u);
}

TEST(SimMachine, WaitingWithTheInterruptLockHeldIsRefused) {
  SimMachine machine;
  std::lock_guard lock(machine.interrupt_lock());
  // The check comes before time moves, so even a short sleep is refused.
  EXPECT_THROW(machine.sleep_until(milliseconds(1)), std::logic_error);
}

TEST(SimMachine, TimeLimitEndsARunaway) {
  SimMachine machine;
  machine.set_time_limit(seconds(2));
  EXPECT_THROW(machine.sleep_until(seconds(3)), RunStopped);
  // Time stops exactly at the limit, not at the event or deadline beyond it.
  EXPECT_EQ(machine.now(), seconds(2));
}

TEST(SimMachine, SpeakerPortsAreStampedAndReadBack) {
  SimMachine machine(
      {.adapter = Adapter::colour, .initial_video_mode = -1, .clock_at_start = {12, 0, 0, 0}});
  PortEventLog log;
  machine.add_port_listener(&log);
  machine.out(port::kTimerControl, 0xB6);
  machine.sleep_until(milliseconds(60));
  // Reading the port first keeps its other bits and sets only the lowest two.
  machine.out(port::kSpeakerControl, machine.in(port::kSpeakerControl) | 3);
  EXPECT_EQ(machine.in(port::kSpeakerControl)&3, 3);
  const auto events = log.events();
  // Only the two writes are logged; the reads add no event.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1], (PortEvent{milliseconds(60), port::kSpeakerControl, 3}));
  // The last field counts hundredths of a second, so 60 ms after noon reads 6.
  EXPECT_EQ(machine.time_of_day(), (TimeOfDay{12, 0, 0, 6}));
}

}  // namespace
}  // namespace pc::sim

namespace pc::sim {
namespace {

// A small program that sleeps, polls on a 10 ms grid, waits for keys with deadlines and runs
// a fast timer, recording what it saw and when, until the run ends.
std::vector<std::string> trace_run(SimMachine& machine) {
  std::vector<std::string> trace;
  const InstalledHandler ticks = machine.set_timer_handler([&] {
    trace.push_back("tick " + std::to_string(machine.now()));
    machine.standard_timer_routine();
  });
  load_channel0(machine, 11932);  // 100 Hz
  try {
    // The loop has no exit of its own: a key request after the script is used up throws
    // RunStopped, which is caught below.
    for (int round = 0;; ++round) {
      const Nanoseconds pass = machine.now();
      if (auto key = machine.poll_key()) {
        trace.push_back("poll " + std::to_string(machine.now()) + " " +
                        std::to_string(key->character));
      }
      // The sleep is measured from the start of the pass.
      machine.sleep_until(pass + milliseconds(10));
      // Rounds 0, 7, 14 and so on also wait up to 35 ms for a key, so keys are met both by polling
      // and by a wait with a deadline.
      if (round % 7 == 0 && machine.wait_key_until(machine.now() + milliseconds(35))) {
        trace.push_back("read " + std::to_string(machine.now()) + " " +
                        std::to_string(machine.read_key().character));
      }
    }
  } catch (const RunStopped& stopped) {
    trace.push_back("end " + std::to_string(machine.now()) + " " + stopped.what());
  }
  return trace;
}

// Feeds a whole script to an open one piece by piece: the keys of each instant, then its wait.
void feed_in_pieces(SimMachine& machine, const KeyScript& script, std::size_t& next,
                    Nanoseconds& cursor) {
  // next and cursor belong to the caller and carry the place in the script from call to call. For
  // "ab{wait 10ms}c" the first call types a and b and extends by 10 ms; the second types c and
  // closes the script.
  while (next < script.items.size() && script.items[next].time == cursor) {
    const auto& input = script.items[next++].input;
    if (std::holds_alternative<Keystroke>(input)) {
      machine.type_key(std::get<Keystroke>(input));
    } else {
      machine.press_ctrl_break();
    }
  }
  // After the last key the script's own end counts, so a trailing wait is passed on too.
  const Nanoseconds until = next < script.items.size() ? script.items[next].time : script.end_time;
  if (until > cursor) {
    machine.extend_script(until - cursor);
    cursor = until;
  } else {
    machine.close_script();
  }
}

TEST(SimMachine, AnOpenScriptFedPieceByPieceRunsAsTheWholeScript) {
  const char* const scripts[] = {
      "",
      "a",
      "ab{wait 10ms}c",
      "{wait 5ms}a{wait 1ms}b{wait 34ms}c{wait 200ms}",
      "{wait 1s}",
      "x{wait 9ms}y{wait 1.5s}z",
  };
  for (const char* text : scripts) {
    SCOPED_TRACE(text);
    const KeyScript script = parse_key_script(text);
    SimMachine whole;
    whole.load_script(script);
    const auto want = trace_run(whole);

    SimMachine open;
    std::size_t next = 0;
    Nanoseconds cursor = 0;
    int calls = 0;
    open.open_script([&] {
      ++calls;
      feed_in_pieces(open, script, next, cursor);
    });
    EXPECT_EQ(trace_run(open), want);
    EXPECT_EQ(open.now(), whole.now());
    EXPECT_GE(calls, 1);
  }
}

}  // namespace
}  // namespace pc::sim
