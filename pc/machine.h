#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/interrupt_lock.h"
#include "pc/keyboard.h"
#include "pc/keystroke.h"
#include "pc/machine_time.h"
#include "pc/periodic_schedule.h"
#include "pc/pit.h"
#include "pc/port_event.h"
#include "pc/time_of_day.h"
#include "pc/video.h"

namespace pc {

using InterruptHandler = std::function<void()>;

class Machine;

// How many timer interrupts have run and Ctrl-Breaks been pressed: a wait from it ends when
// either count has moved.
struct InterruptMark {
  std::uint64_t timer_interrupts = 0;
  std::uint64_t breaks = 0;
  friend bool operator==(const InterruptMark&, const InterruptMark&) = default;
};

// An interrupt handler put on one of the machine's vectors. When this goes, or on restore(),
// the vector gets back the handler it replaced. Must not outlive its machine.
class [[nodiscard]] InstalledHandler {
 public:
  InstalledHandler() = default;
  InstalledHandler(InstalledHandler&& other) noexcept;
  // Puts back what this held first, then takes over `other`'s.
  InstalledHandler& operator=(InstalledHandler&& other) noexcept;
  ~InstalledHandler() { restore(); }

  // Puts the replaced handler back now; afterwards this holds nothing.
  void restore();
  bool installed() const { return machine_ != nullptr; }

 private:
  friend class Machine;
  enum class Vector { timer, ctrl_break };
  InstalledHandler(Machine& machine, Vector vector,
                   std::shared_ptr<const InterruptHandler> previous);

  Machine* machine_ = nullptr;
  Vector vector_ = Vector::timer;
  std::shared_ptr<const InterruptHandler> previous_;
};

// Why a run was ended from outside the program. Thrown out of the machine's waits; programs
// must let it pass (never catch (...) without rethrowing).
class RunStopped : public std::runtime_error {
 public:
  enum class Reason { script_used_up, time_limit, stop_requested };
  explicit RunStopped(Reason reason);
  Reason reason() const { return reason_; }

 private:
  Reason reason_;
};

struct MachineConfig {
  Adapter adapter = Adapter::colour;
  int initial_video_mode = -1;  // -1: 3 on a colour adapter, 7 on a monochrome one
  TimeOfDay clock_at_start;
};

// What both programs expect of the PC: video, keyboard with type-ahead and Ctrl-Break, the
// timer's channels 0 and 2 with the speaker bits, the timer interrupt vector, an interrupt lock,
// the time of day and machine time. The host and the simulator differ only in how time passes.
class Machine {
 public:
  explicit Machine(const MachineConfig& config);
  virtual ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  // --- Video ---
  Video& video() { return video_; }
  const Video& video() const { return video_; }

  // --- Keyboard (as the program sees it) ---
  // Test for a waiting key without taking it.
  std::optional<Keystroke> peek_key();
  // Take the next key if one is waiting; never waits.
  std::optional<Keystroke> poll_key();
  // Wait for a key and take it.
  Keystroke read_key();
  // Takes the next key only if its character code is `character` (the system's look at the
  // keyboard when it writes to the console); never waits, and is not a poll of the program's.
  bool take_key_if_character(std::uint8_t character);
  // Wait until a key is waiting, a Ctrl-Break was pressed or the deadline passes; true when a
  // key is waiting.
  bool wait_key_until(Nanoseconds deadline) { return wait_keyboard_until(deadline, false); }
  // Keys in the type-ahead buffer. Unlike peek_key, not the program looking for one.
  std::size_t keys_waiting() const;

  // Ctrl-Break interrupt: the handler runs at interrupt time, holding the interrupt lock, and
  // then every wait for a key wakes. The handler stays until the result goes (by default there
  // is none). A break pressed while no handler is installed is kept, and runs the next handler
  // installed as soon as it is.
  InstalledHandler set_break_handler(InterruptHandler handler);

  // --- Keyboard: every key's make and break code (as a program that hears the keyboard itself) ---
  // Whether the front end reports key releases, and so every press and release: a window, a
  // page and a key script do, a terminal only where it speaks the kitty keyboard protocol
  // (others only type keys).
  bool reports_key_releases() const { return reports_key_releases_.load(); }
  // The next make or break code, if one came; never waits.
  std::optional<KeyChange> poll_key_change();
  // Wait until a make or break code or a key is waiting (a script may type a key without its
  // codes), a Ctrl-Break was pressed or the deadline passes; true when either is waiting. On
  // the host and the page, woken by a code, the flow goes on at the code's time, so what it
  // writes to the ports then is stamped with it.
  bool wait_key_change_until(Nanoseconds deadline) { return wait_keyboard_until(deadline, true); }
  // Whether the key is down, by the codes so far.
  bool key_held(ScanKey key) const;

  // --- Keyboard (as the user's side feeds it: a front end or a key script) ---
  void type_key(Keystroke key);
  void press_ctrl_break();
  // A key went down or up, where the front end sees it: its make or break code, stamped with
  // machine time now. What a key types goes to type_key too; the type-ahead buffer knows
  // nothing of these codes, as on the PC.
  void press_key(ScanKey key);
  void release_key(ScanKey key);
  // Said by a front end that reports key releases, as it starts.
  void set_reports_key_releases(bool reports) { reports_key_releases_.store(reports); }

  // --- Ports ---
  void out(std::uint16_t port, std::uint8_t value);
  // As out(), for a speaker write the flow wants heard as soon as it can be: a key's tone,
  // written as the key was read, before which nothing stamped earlier is still to come. The
  // host's sound then plays it and what follows at a few milliseconds' latency instead of
  // behind its window for late wake-ups (where its device can); every edge keeps its stamp.
  void out_heard_now(std::uint16_t port, std::uint8_t value);
  std::uint8_t in(std::uint16_t port);
  void add_port_listener(PortListener* listener);
  void remove_port_listener(PortListener* listener);
  std::uint64_t end_of_interrupt_count() const;

  // --- Timer interrupt (channel 0) ---
  InterruptHandler timer_handler() const;
  // The handler stays until the result goes.
  InstalledHandler set_timer_handler(InterruptHandler handler);
  // The system's clock-tick routine, installed at start: counts the tick and acknowledges it.
  void standard_timer_routine();
  std::uint64_t clock_tick_count() const;
  std::uint64_t timer_interrupt_count() const;

  InterruptLock& interrupt_lock() { return interrupt_lock_; }

  // --- Time ---
  // Machine time as the calling flow sees it; inside an interrupt handler, the handler's ideal
  // time.
  virtual Nanoseconds now() const = 0;
  virtual void sleep_until(Nanoseconds deadline) = 0;
  // Returns after the next timer interrupt has run or a Ctrl-Break was pressed: a busy wait on
  // the PC sees at once what the break routine did. From a mark taken before the program last
  // looked at what it waits for, it returns at once when either came since.
  void wait_for_timer_interrupt() { wait_for_timer_interrupt(interrupt_mark()); }
  void wait_for_timer_interrupt(InterruptMark since) { wait_for_interrupt_after(since); }
  InterruptMark interrupt_mark() const;
  TimeOfDay time_of_day() const;

  // Makes every current and later wait throw RunStopped(stop_requested).
  virtual void request_stop();

  // What the program has the front end's title say while it runs, after the program's name and
  // what it is (the terminal's title, the window's title bar): plain text, empty for nothing.
  // The PC had no title; this is the program's one way to a line the user sees beside its
  // screen. The observer (one, set by the front end; empty: none) is called after each change,
  // on the changing thread with the title's lock held: it must only note the change.
  void set_program_title(std::string text);
  std::string program_title() const;
  void set_title_observer(std::function<void()> observer);

  // The front end's chance to do what is due (a frame) on a thread that is awake anyway: called
  // on the program's flow just before it waits, until machine time `until` (kForever: for a key
  // alone), with no lock of the machine held, by the machines whose time is real. The observer
  // (one, set by the front end; empty: none) must not block for long.
  void set_wait_observer(std::function<void(Nanoseconds until)> observer);

  // A front end's pause (its screen cannot be shown, the process is suspended): the machine
  // stands still as a whole until the matching resume, as if no time passed. Pauses nest. On the
  // simulator, whose time moves only while the program waits, they change nothing.
  virtual void pause() {}
  virtual void resume() {}
  bool stop_requested() const;

 protected:
  // Called with no lock held after channel 0 got a new divisor.
  virtual void on_timer_reprogrammed() {}
  // Called with no lock held after the timer vector got another handler.
  virtual void on_timer_vector_changed() {}
  // Brings the timer's counts up to date before they are read or the vector changes. The
  // host's timer thread sleeps while the standard routine alone is on the vector and nobody
  // waits for a tick: its ticks are counted here instead, exactly as if each had run.
  virtual void settle_timer_counts() const {}
  // Counts the ticks due by `t` as the standard routine would have run them, while it alone is
  // on the vector; returns how many.
  std::uint64_t count_standard_ticks_until(Nanoseconds t) const;
  bool only_standard_timer_routine() const { return standard_only_.load(); }
  // The mark as counted so far, without settling (for waits that hold their own lock).
  InterruptMark counted_interrupt_mark() const {
    return {timer_interrupts_.load(), breaks_.load()};
  }
  // Called when the program found no key waiting (peek or poll).
  virtual void on_no_key_waiting() {}
  // Called with no lock held after a Ctrl-Break's handler ran and its waiters were woken.
  virtual void on_ctrl_break() {}
  // The wait of wait_for_timer_interrupt: until the mark has moved past `since`.
  virtual void wait_for_interrupt_after(InterruptMark since) = 0;
  // The wait of wait_key_until, and with `codes_too` of wait_key_change_until.
  virtual bool wait_keyboard_until(Nanoseconds deadline, bool codes_too) = 0;
  void throw_if_stop_requested() const;
  // The flow is about to wait until `until`: tells the wait observer.
  void flow_waits(Nanoseconds until);
  // A program that waits while holding the interrupt lock would stop the clock on the PC.
  void check_not_locked() const;

  // Runs the installed timer handler as the interrupt at `tick_time` (caller holds no lock).
  void run_timer_interrupt();
  Nanoseconds next_timer_tick() const;
  // Claims the tick due at `due` (moving the schedule past it); false when the schedule was
  // restarted meanwhile and that tick no longer exists.
  bool take_timer_tick(Nanoseconds due);
  // Restarts the periodic schedule at `start` with the current divisor (after a long stall).
  void restart_timer_schedule(Nanoseconds start);

  std::mutex& key_mutex() const { return key_mutex_; }
  std::condition_variable& key_signal() const { return key_signal_; }
  bool key_waiting_locked() const { return !type_ahead_.empty(); }
  // A key, or with `codes_too` a make or break code, waiting.
  bool keyboard_ready_locked(bool codes_too) const {
    return !type_ahead_.empty() || (codes_too && !key_changes_.empty());
  }
  // When the first code waiting came, if one is.
  std::optional<Nanoseconds> first_key_change_time_locked() const;
  // Ctrl-Breaks pressed so far, to see whether one came during a wait.
  std::uint64_t breaks_locked() const { return breaks_.load(); }

 private:
  void write_port(std::uint16_t port, std::uint8_t value, bool heard_now);
  friend class InstalledHandler;
  std::shared_ptr<const InterruptHandler> exchange_handler(
      InstalledHandler::Vector vector, std::shared_ptr<const InterruptHandler> handler);

  Video video_;
  const TimeOfDay clock_at_start_;
  mutable InterruptLock interrupt_lock_;  // mutable: counting ticks when read takes it

  mutable std::mutex key_mutex_;
  mutable std::condition_variable key_signal_;
  TypeAheadBuffer type_ahead_;
  std::atomic<std::uint64_t> breaks_{0};  // changed under the key lock, read without it too

  mutable std::mutex title_mutex_;
  std::string program_title_;
  std::function<void()> title_observer_;

  std::mutex wait_observer_mutex_;  // held while it runs: a front end that stops waits for it
  std::function<void(Nanoseconds)> wait_observer_;

  KeyChangeQueue key_changes_;
  std::atomic<bool> reports_key_releases_{false};

  mutable std::mutex vector_mutex_;
  std::shared_ptr<const InterruptHandler> timer_handler_;
  std::shared_ptr<const InterruptHandler> standard_routine_;
  std::atomic<bool> standard_only_{true};  // timer_handler_ is standard_routine_
  std::shared_ptr<const InterruptHandler> break_handler_;
  bool break_unheard_ = false;  // a Ctrl-Break came while no handler was installed

  mutable std::mutex io_mutex_;
  Pit pit_;
  std::uint8_t speaker_control_ = 0;
  std::vector<PortListener*> listeners_;
  // Mutable: ticks counted when read move them on (settle_timer_counts).
  mutable PeriodicSchedule timer_schedule_;
  mutable std::uint64_t end_of_interrupt_count_ = 0;

  mutable std::atomic<std::uint64_t> clock_ticks_{0};
  mutable std::atomic<std::uint64_t> timer_interrupts_{0};
  std::atomic<bool> stop_requested_{false};
};

}  // namespace pc
