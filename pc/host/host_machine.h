#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "pc/machine.h"

namespace pc::host {

// The machine on Linux: machine time follows the monotonic clock, and a timer thread runs the
// timer interrupt at its ideal tick times (each handler sees its ideal time as machine time).
class HostMachine : public Machine {
 public:
  // A timer thread that falls further behind than this skips the missed ticks.
  static constexpr Nanoseconds kMaxTimerLag = seconds(1);
  // After a sleep, the main flow keeps its deadline as the time of what it does next, however
  // late it woke (short of a stall of this long, a suspended machine, say), so port writes
  // right after a wait are stamped exactly and every edge keeps its grid. The sound's render
  // window absorbs a wake-up up to SpeakerOutput::kEventWindow late; a later one sounds that
  // edge late, and the next on its grid again.
  static constexpr Nanoseconds kDeadlineGrace = kMaxTimerLag;

  // The constructing thread is the main flow.
  explicit HostMachine(const MachineConfig& config);
  ~HostMachine() override;

  Nanoseconds now() const override;
  void sleep_until(Nanoseconds deadline) override;
  void request_stop() override;
  // While paused, machine time stands still: no wait ends by its deadline and no timer
  // interrupt runs; afterwards the clock goes on from where it stopped.
  void pause() override;
  void resume() override;
  bool paused() const { return paused_.load(); }

  // The clock's reading of machine time, whatever flow asks (standing still while paused).
  Nanoseconds real_now() const;
  // Whether the system granted real-time scheduling to the timer thread (round-robin at the
  // lowest real-time priority, where the user may have it); where it does not, it runs as an
  // ordinary thread. The main flow stays ordinary: on a loaded machine its wake-up may come
  // later than the sound's render window, and the edge it writes, still stamped on its grid,
  // then sounds late.
  bool realtime() const { return realtime_.load(); }
  // Ticks the timer thread skipped because it fell too far behind.
  std::uint64_t skipped_ticks() const { return skipped_ticks_.load(); }

  // Local time of day now, for MachineConfig::clock_at_start.
  static TimeOfDay local_time_of_day();

 protected:
  void on_timer_reprogrammed() override;
  void on_timer_vector_changed() override;
  void settle_timer_counts() const override;
  void on_ctrl_break() override;
  void wait_for_interrupt_after(InterruptMark since) override;
  bool wait_keyboard_until(Nanoseconds deadline, bool codes_too) override;

 private:
  // When machine time `t` comes by the steady clock; none while paused (it never does then).
  std::optional<std::chrono::steady_clock::time_point> to_steady(Nanoseconds t) const;
  // Waits on `signal` (whose mutex `lock` holds) until `done` holds or machine time reaches
  // `deadline`, looking again at every pause and resume. True when `done` held.
  template <typename Done>
  bool wait_until_machine_time(std::condition_variable& signal, std::unique_lock<std::mutex>& lock,
                               Nanoseconds deadline, Done done);
  // Wakes every wait so that it looks at the clock and the stop flag again.
  void wake_all_waits();
  void wake_timer_thread();
  void timer_loop();

  const std::chrono::steady_clock::time_point start_;
  const std::thread::id main_thread_;

  mutable std::mutex clock_mutex_;
  int pause_depth_ = 0;
  Nanoseconds paused_at_ = 0;     // machine time when the pause began
  Nanoseconds paused_total_ = 0;  // steady time the machine has stood still
  std::atomic<bool> paused_{false};
  std::atomic<std::uint64_t> clock_changes_{0};  // pauses and resumes so far

  // Far enough back that it is never kept as the time.
  static constexpr Nanoseconds kNoDeadline = -kDeadlineGrace;
  std::atomic<Nanoseconds> main_deadline_{kNoDeadline};

  std::mutex timer_mutex_;
  std::condition_variable timer_wake_;
  bool timer_stopping_ = false;
  std::uint64_t timer_reprogrammings_ = 0;

  mutable std::mutex interrupt_wait_mutex_;
  mutable std::condition_variable interrupt_done_;
  std::atomic<int> interrupt_waiters_{0};  // flows in wait_for_interrupt_after

  std::atomic<std::thread::id> timer_thread_id_{};
  std::atomic<bool> in_handler_{false};
  std::atomic<Nanoseconds> handler_time_{0};
  std::atomic<std::uint64_t> skipped_ticks_{0};
  std::atomic<bool> realtime_{false};

  std::mutex sleep_mutex_;
  std::condition_variable sleep_wake_;

  std::thread timer_thread_;  // last: starts once everything above exists
};

}  // namespace pc::host
