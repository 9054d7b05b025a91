#include "pc/host/host_machine.h"

#include <ctime>

namespace pc::host {

HostMachine::HostMachine(const MachineConfig& config)
    : Machine(config),
      start_(std::chrono::steady_clock::now()),
      main_thread_(std::this_thread::get_id()),
      timer_thread_([this] { timer_loop(); }) {}

HostMachine::~HostMachine() {
  {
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
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec,
                   static_cast<int>(now.tv_nsec / 10'000'000)};
}

Nanoseconds HostMachine::real_now() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() -
                                                              start_)
      .count();
}

std::chrono::steady_clock::time_point HostMachine::to_steady(Nanoseconds t) const {
  return start_ + std::chrono::nanoseconds(t);
}

Nanoseconds HostMachine::now() const {
  const std::thread::id self = std::this_thread::get_id();
  if (self == timer_thread_id_.load() && in_handler_.load()) return handler_time_.load();
  const Nanoseconds real = real_now();
  if (self == main_thread_) {
    const Nanoseconds deadline = main_deadline_.load();
    if (real >= deadline && real - deadline < kDeadlineGrace) return deadline;
  }
  return real;
}

void HostMachine::sleep_until(Nanoseconds deadline) {
  check_not_locked();
  throw_if_stop_requested();
  {
    std::unique_lock lock(sleep_mutex_);
    sleep_wake_.wait_until(lock, to_steady(deadline), [this] { return stop_requested(); });
  }
  throw_if_stop_requested();
  if (std::this_thread::get_id() == main_thread_) main_deadline_.store(deadline);
}

bool HostMachine::wait_key_until(Nanoseconds deadline) {
  check_not_locked();
  throw_if_stop_requested();
  bool waiting = false;
  bool broken = false;
  {
    std::unique_lock lock(key_mutex());
    const std::uint64_t breaks = breaks_locked();
    auto ready = [&] {
      return key_waiting_locked() || breaks_locked() != breaks || stop_requested();
    };
    if (deadline == kForever) {
      key_signal().wait(lock, ready);
    } else {
      key_signal().wait_until(lock, to_steady(deadline), ready);
    }
    waiting = key_waiting_locked();
    broken = breaks_locked() != breaks;
  }
  throw_if_stop_requested();
  if (!waiting && !broken && std::this_thread::get_id() == main_thread_) {
    main_deadline_.store(deadline);
  }
  return waiting;
}

void HostMachine::wait_for_timer_interrupt() {
  check_not_locked();
  throw_if_stop_requested();
  std::unique_lock lock(interrupt_wait_mutex_);
  const std::uint64_t before = timer_interrupt_count();
  interrupt_done_.wait(lock, [&] { return timer_interrupt_count() != before || stop_requested(); });
  throw_if_stop_requested();
}

void HostMachine::request_stop() {
  Machine::request_stop();
  { std::lock_guard lock(sleep_mutex_); }
  sleep_wake_.notify_all();
  { std::lock_guard lock(interrupt_wait_mutex_); }
  interrupt_done_.notify_all();
}

void HostMachine::on_timer_reprogrammed() {
  {
    std::lock_guard lock(timer_mutex_);
    ++timer_reprogrammings_;
  }
  timer_wake_.notify_all();
}

void HostMachine::timer_loop() {
  timer_thread_id_.store(std::this_thread::get_id());
  std::unique_lock lock(timer_mutex_);
  while (!timer_stopping_) {
    const std::uint64_t programming = timer_reprogrammings_;
    const Nanoseconds due = next_timer_tick();
    if (real_now() < due) {
      // Woken early by a new divisor, a stop, or the time: look again either way.
      timer_wake_.wait_until(lock, to_steady(due), [&] {
        return timer_stopping_ || timer_reprogrammings_ != programming;
      });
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
