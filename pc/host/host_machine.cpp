#include "pc/host/host_machine.h"

#include <algorithm>
#include <ctime>

#include "pc/host/realtime_thread.h"

namespace pc::host {

HostMachine::HostMachine(const MachineConfig& config)
    : Machine(config),
      start_(std::chrono::steady_clock::now()),
      main_thread_(std::this_thread::get_id()),
      timer_thread_([this] { timer_loop(); }) {
  // The timer thread only: the main flow, real-time, would run ahead of the threads that feed
  // it keys and draw its screen on a loaded machine (a window's run then goes astray).
  realtime_.store(make_realtime(timer_thread_.native_handle()));
}

HostMachine::~HostMachine() {
  {
    // Set under the mutex, so the timer loop cannot check the flag, miss the change and then sleep
    // through the notification.
    std::lock_guard lock(timer_mutex_);
    timer_stopping_ = true;
  }
  timer_wake_.notify_all();
  timer_thread_.join();
}

TimeOfDay HostMachine::local_time_of_day() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  // Nanoseconds become hundredths of a second, 0 to 99: 987,654,321 ns gives 98.
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec,
                   static_cast<int>(now.tv_nsec / 10'000'000)};
}

// With 500 ms gone since the start and 120 ms of it paused, this reads 380 ms.
Nanoseconds HostMachine::real_now() const {
  std::lock_guard lock(clock_mutex_);
  if (pause_depth_ > 0) return paused_at_;
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              start_)
             .count() -
         paused_total_;
}

std::optional<std::chrono::steady_clock::time_point> HostMachine::to_steady(Nanoseconds t) const {
  std::lock_guard lock(clock_mutex_);
  if (pause_depth_ > 0) return std::nullopt;
  return start_ + std::chrono::nanoseconds(paused_total_) + std::chrono::nanoseconds(t);
}

void HostMachine::pause() {
  {
    std::lock_guard lock(clock_mutex_);
    // Only the outermost pause freezes the clock; inner ones just deepen the count.
    if (pause_depth_++ > 0) return;
    paused_at_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                     std::chrono::steady_clock::now() - start_)
                     .count() -
                 paused_total_;
    paused_.store(true);
    clock_changes_.fetch_add(1);
  }
  wake_all_waits();
}

void HostMachine::resume() {
  {
    std::lock_guard lock(clock_mutex_);
    if (pause_depth_ == 0 || --pause_depth_ > 0) return;
    // The clock goes on from paused_at_: the time stood still is left out from now on.
    paused_total_ = std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now() - start_)
                        .count() -
                    paused_at_;
    paused_.store(false);
    clock_changes_.fetch_add(1);
  }
  wake_all_waits();
}

// A waiter holds its mutex from testing its condition until it sleeps. Taking and releasing that
// mutex before notifying means the waiter either sees the new state or is already asleep and gets
// the signal.
void HostMachine::wake_all_waits() {
  { std::lock_guard lock(sleep_mutex_); }
  sleep_wake_.notify_all();
  { std::lock_guard lock(key_mutex()); }
  key_signal().notify_all();
  { std::lock_guard lock(interrupt_wait_mutex_); }
  interrupt_done_.notify_all();
  { std::lock_guard lock(timer_mutex_); }
  timer_wake_.notify_all();
}

template <typename Done>
bool HostMachine::wait_until_machine_time(std::condition_variable& signal,
                                          std::unique_lock<std::mutex>& lock, Nanoseconds deadline,
                                          Done done) {
  for (;;) {
    if (done()) return true;
    // Read before the deadline is converted: a pause or resume in between makes the count differ,
    // so the wait returns at once instead of sleeping towards an outdated time.
    const std::uint64_t changes = clock_changes_.load();
    const auto wake = deadline == kForever ? std::nullopt : to_steady(deadline);
    // A wake-up at the deadline comes back here, and only the machine clock decides that the time
    // is up.
    if (wake && real_now() >= deadline) return false;
    auto look_again = [&] { return done() || clock_changes_.load() != changes; };
    if (wake) {
      signal.wait_until(lock, *wake, look_again);
    } else {
      signal.wait(lock, look_again);  // for ever, or until the pause ends
    }
  }
}

Nanoseconds HostMachine::now() const {
  const std::thread::id self = std::this_thread::get_id();
  if (self == timer_thread_id_.load() && in_handler_.load()) return handler_time_.load();
  const Nanoseconds real = real_now();
  if (self == main_thread_) {
    const Nanoseconds deadline = main_deadline_.load();
    // After a sleep until 100 ms, a reading at 103 ms gives 100, but one at 105 ms or later gives
    // the real time.
    if (real >= deadline && real - deadline < kDeadlineGrace) return deadline;
  }
  return real;
}

void HostMachine::sleep_until(Nanoseconds deadline) {
  check_not_locked();
  throw_if_stop_requested();
  if (std::this_thread::get_id() == main_thread_) flow_waits(deadline);
  {
    std::unique_lock lock(sleep_mutex_);
    wait_until_machine_time(sleep_wake_, lock, deadline, [this] { return stop_requested(); });
  }
  throw_if_stop_requested();
  if (std::this_thread::get_id() == main_thread_) main_deadline_.store(deadline);
}

bool HostMachine::wait_keyboard_until(Nanoseconds deadline, bool codes_too) {
  check_not_locked();
  throw_if_stop_requested();
  const Nanoseconds before = std::this_thread::get_id() == main_thread_ ? now() : 0;
  if (std::this_thread::get_id() == main_thread_) flow_waits(deadline);
  bool waiting = false;
  bool broken = false;
  std::optional<Nanoseconds> code_time;
  {
    std::unique_lock lock(key_mutex());
    const std::uint64_t breaks = breaks_locked();
    wait_until_machine_time(key_signal(), lock, deadline, [&] {
      return keyboard_ready_locked(codes_too) || breaks_locked() != breaks || stop_requested();
    });
    waiting = keyboard_ready_locked(codes_too);
    broken = breaks_locked() != breaks;
    if (codes_too && !key_waiting_locked()) code_time = first_key_change_time_locked();
  }
  throw_if_stop_requested();
  if (std::this_thread::get_id() == main_thread_) {
    // Woken by a key (or a break), the flow goes on at the time it came, not at a deadline; by
    // a make or break code, at the code's own time (never back before the flow's).
    main_deadline_.store(code_time             ? std::max(*code_time, before)
                         : !waiting && !broken ? deadline
                                               : kNoDeadline);
  }
  return waiting;
}

void HostMachine::wait_for_interrupt_after(InterruptMark since) {
  check_not_locked();
  throw_if_stop_requested();
  // A waiter needs each tick as it comes: the timer thread runs them while there is one.
  interrupt_waiters_.fetch_add(1);
  wake_timer_thread();
  settle_timer_counts();
  if (std::this_thread::get_id() == main_thread_) flow_waits(next_timer_tick());
  {
    std::unique_lock lock(interrupt_wait_mutex_);
    interrupt_done_.wait(lock,
                         [&] { return counted_interrupt_mark() != since || stop_requested(); });
  }
  interrupt_waiters_.fetch_sub(1);
  throw_if_stop_requested();
  // Woken by an interrupt, the flow goes on at the time it came.
  if (std::this_thread::get_id() == main_thread_) main_deadline_.store(kNoDeadline);
}

void HostMachine::on_ctrl_break() {
  { std::lock_guard lock(interrupt_wait_mutex_); }
  interrupt_done_.notify_all();
}

void HostMachine::request_stop() {
  // The stop comes before the wake, because woken waits test stop_requested() and would otherwise
  // go back to sleep.
  Machine::request_stop();
  wake_all_waits();
}

void HostMachine::on_timer_reprogrammed() {
  wake_timer_thread();
}

void HostMachine::on_timer_vector_changed() {
  wake_timer_thread();
}

void HostMachine::wake_timer_thread() {
  {
    std::lock_guard lock(timer_mutex_);
    ++timer_reprogrammings_;
  }
  timer_wake_.notify_all();
}

void HostMachine::settle_timer_counts() const {
  if (count_standard_ticks_until(now()) == 0) return;
  { std::lock_guard lock(interrupt_wait_mutex_); }
  interrupt_done_.notify_all();
}

void HostMachine::timer_loop() {
  timer_thread_id_.store(std::this_thread::get_id());
  std::unique_lock lock(timer_mutex_);
  while (!timer_stopping_) {
    const std::uint64_t programming = timer_reprogrammings_;
    const std::uint64_t changes = clock_changes_.load();
    if (only_standard_timer_routine()) {
      // Nothing but the counts sees the standard routine's ticks: counted up to now, and while
      // nobody waits for one, counted when read (settle_timer_counts) rather than run here.
      lock.unlock();
      settle_timer_counts();
      lock.lock();
      if (interrupt_waiters_.load() == 0) {
        timer_wake_.wait(lock, [&] {
          return timer_stopping_ || timer_reprogrammings_ != programming ||
                 interrupt_waiters_.load() > 0;
        });
        continue;
      }
    }
    const Nanoseconds due = next_timer_tick();
    const auto wake = to_steady(due);
    if (!wake || real_now() < due) {
      // Woken early by a new divisor, a stop, a pause or its end, or the time: look again.
      auto look_again = [&] {
        return timer_stopping_ || timer_reprogrammings_ != programming ||
               clock_changes_.load() != changes;
      };
      if (wake) {
        timer_wake_.wait_until(lock, *wake, look_again);
      } else {
        timer_wake_.wait(lock, look_again);
      }
      continue;
    }
    lock.unlock();
    const Nanoseconds lag = real_now() - due;
    if (lag > kMaxTimerLag) {
      // After a stall (a suspended machine, say) start afresh rather than race through the past.
      skipped_ticks_.fetch_add(1);
      restart_timer_schedule(real_now());
    } else if (take_timer_tick(due)) {
      handler_time_.store(due);
      in_handler_.store(true);
      run_timer_interrupt();
      in_handler_.store(false);
      { std::lock_guard wait_lock(interrupt_wait_mutex_); }
      interrupt_done_.notify_all();
    }
    lock.lock();
  }
}

}  // namespace pc::host
