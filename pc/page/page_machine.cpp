#include "pc/page/page_machine.h"

#include <algorithm>

namespace pc::page {

PageMachine::PageMachine(const MachineConfig& config, PageClock& clock, BeforePause before_pause)
    : Machine(config), clock_(clock), before_pause_(std::move(before_pause)) {}

Nanoseconds PageMachine::now() const {
  if (in_handler_) return handler_time_;
  const Nanoseconds real = clock_.now();
  if (real >= flow_deadline_ && real - flow_deadline_ < kDeadlineGrace) return flow_deadline_;
  return real;
}

Nanoseconds PageMachine::earliest_next_stamp() const {
  // The standard routine's ticks write to no port a listener hears.
  return std::min(now(), next_tick_to_run());
}

void PageMachine::settle_timer_counts() const {
  count_standard_ticks_until(now());
}

Nanoseconds PageMachine::next_tick_to_run() const {
  return only_standard_timer_routine() ? kForever : next_timer_tick();
}

void PageMachine::run_due_ticks(Nanoseconds until) {
  // The standard routine's ticks are counted, however long the page slept.
  settle_timer_counts();
  const Nanoseconds limit = std::min(until, clock_.now());
  for (Nanoseconds due = next_timer_tick(); due <= limit; due = next_timer_tick()) {
    if (limit - due > kMaxTimerLag) {
      // After the page slept in the background, start afresh rather than race through the past.
      ++skipped_ticks_;
      restart_timer_schedule(clock_.now());
      continue;
    }
    if (!take_timer_tick(due)) continue;
    handler_time_ = due;
    in_handler_ = true;
    try {
      run_timer_interrupt();
    } catch (...) {
      in_handler_ = false;
      throw;
    }
    in_handler_ = false;
  }
}

void PageMachine::pause_until(Nanoseconds target) {
  const Nanoseconds longest = before_pause_ ? before_pause_() : kSoundingPause;
  const Nanoseconds wait = std::clamp<Nanoseconds>(target - clock_.now(), 0, longest);
  clock_.pause(wait);
}

void PageMachine::woke_at(Nanoseconds deadline) {
  flow_deadline_ = deadline;
}

void PageMachine::sleep_until(Nanoseconds deadline) {
  check_not_locked();
  throw_if_stop_requested();
  for (;;) {
    run_due_ticks(deadline);
    if (clock_.now() >= deadline) break;
    pause_until(std::min(deadline, next_tick_to_run()));
    throw_if_stop_requested();
  }
  woke_at(deadline);
}

bool PageMachine::wait_keyboard_until(Nanoseconds deadline, bool codes_too) {
  check_not_locked();
  throw_if_stop_requested();
  const Nanoseconds before = now();
  const std::uint64_t breaks = [this] {
    std::lock_guard lock(key_mutex());
    return breaks_locked();
  }();
  for (;;) {
    run_due_ticks(deadline);
    {
      std::lock_guard lock(key_mutex());
      if (codes_too && !key_waiting_locked()) {
        // Woken by a make or break code, the flow goes on at its time.
        if (const auto time = first_key_change_time_locked()) {
          woke_at(std::max(*time, before));
          return true;
        }
      }
      if (key_waiting_locked()) return true;
      // A Ctrl-Break wakes every key wait, to look for what its handler did.
      if (breaks_locked() != breaks) return false;
    }
    if (clock_.now() >= deadline) break;
    pause_until(std::min(deadline, next_tick_to_run()));
    throw_if_stop_requested();
  }
  woke_at(deadline);
  return false;
}

void PageMachine::wait_for_interrupt_after(InterruptMark since) {
  check_not_locked();
  throw_if_stop_requested();
  while (interrupt_mark() == since) {
    run_due_ticks(kForever);
    if (interrupt_mark() != since) break;
    // A Ctrl-Break typed meanwhile is served after the pause, and ends the wait.
    pause_until(next_timer_tick());
    throw_if_stop_requested();
  }
}

}  // namespace pc::page
