#pragma once

#include <atomic>

#include "pc/machine.h"

namespace pc::page {

// What a page gives the machine: the time, and a way to let the browser run.
class PageClock {
 public:
  virtual ~PageClock() = default;
  // Machine time from the audio clock; never goes back.
  virtual Nanoseconds now() = 0;
  // Gives the browser its turn (its events, drawing, sound) for at most `longest`, or until
  // wake() is called from one of its events.
  virtual void pause(Nanoseconds longest) = 0;
};

// The machine in a browser page: one flow, which waits by yielding to the browser. Machine time
// follows the page clock; the timer interrupt runs inside the program's waits, each handler at
// its ideal tick time, so what it writes is stamped exactly, as on the host. Keys arrive from
// the page's events while the program waits.
class PageMachine : public Machine {
 public:
  // After a wait, the flow keeps its deadline as its time for up to this long, so port writes
  // right after a wait are stamped exactly.
  static constexpr Nanoseconds kDeadlineGrace = milliseconds(5);
  // While the speaker sounds, a pause lasts at most this long, so its sound is rendered on time
  // while the program waits.
  static constexpr Nanoseconds kSoundingPause = milliseconds(4);
  // Ticks further behind than this (a page in the background) are skipped.
  static constexpr Nanoseconds kMaxTimerLag = seconds(1);

  // Runs before each pause (rendering the sound so far, say) and says how long it may last
  // at most.
  using BeforePause = std::function<Nanoseconds()>;
  PageMachine(const MachineConfig& config, PageClock& clock, BeforePause before_pause = {});

  Nanoseconds now() const override;
  void sleep_until(Nanoseconds deadline) override;

  // The earliest stamp a port write can have from now on (sound before it is settled): the
  // flow's time never goes back, and a handler writes at its tick's time.
  Nanoseconds earliest_next_stamp() const;
  std::uint64_t skipped_ticks() const { return skipped_ticks_; }

 protected:
  void wait_for_interrupt_after(InterruptMark since) override;
  bool wait_keyboard_until(Nanoseconds deadline, bool codes_too) override;
  void settle_timer_counts() const override;

 private:
  // Runs the timer interrupts due by `until` (no later than the clock).
  void run_due_ticks(Nanoseconds until);
  // The next tick a wait must wake for: none while the standard routine alone is on the vector
  // (its ticks are counted when read), so that an idle page sleeps until its deadline.
  Nanoseconds next_tick_to_run() const;
  void pause_until(Nanoseconds target);
  void woke_at(Nanoseconds deadline);

  PageClock& clock_;
  BeforePause before_pause_;
  Nanoseconds flow_deadline_ = -kDeadlineGrace;
  bool in_handler_ = false;
  Nanoseconds handler_time_ = 0;
  std::uint64_t skipped_ticks_ = 0;
};

}  // namespace pc::page
