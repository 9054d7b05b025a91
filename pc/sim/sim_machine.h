#pragma once

#include <deque>
#include <functional>

#include "pc/machine.h"
#include "pc/sim/key_script.h"

namespace pc::sim {

// The deterministic machine: one thread, virtual time that moves only while the program waits.
// Interrupt handlers run synchronously at their exact deadlines; scripted keys arrive at their
// virtual times.
class SimMachine : public Machine {
 public:
  explicit SimMachine(const MachineConfig& config = {});

  // Input at a virtual time (now or later); inputs at the same time keep their order.
  void schedule_key(Nanoseconds at, Keystroke key);
  void schedule_ctrl_break(Nanoseconds at);
  // A key's make (pressed) or break code at a virtual time.
  void schedule_key_change(Nanoseconds at, ScanKey key, bool pressed);
  // Schedules a script from now on. From then on, a program that asks for a key when the script
  // is used up and none is waiting ends the run (RunStopped::script_used_up).
  void load_script(const KeyScript& script);
  // The same for a script as it is read (a long file is never held twice): `read` hands each
  // item to the sink it is given, in script order, and returns the script's end time.
  void load_script(const std::function<Nanoseconds(const KeyScriptSink&)>& read);
  bool script_used_up() const;

  // An open script: its keys and waits arrive while the run goes on (a page typed at by a
  // test), and the run is exactly the one of the whole script. Whenever virtual time reaches
  // the script's end, `more` is called (now too): it types the keys at that instant
  // (type_key), then extends the script by a wait or closes it.
  void open_script(std::function<void()> more);
  void extend_script(Nanoseconds wait);
  void close_script();

  // A run that goes on past this virtual time is ended (RunStopped::time_limit).
  void set_time_limit(Nanoseconds limit) { time_limit_ = limit; }

  // Lets virtual time run to `t`, running everything due on the way.
  void advance_to(Nanoseconds t);

  Nanoseconds now() const override { return now_; }
  void sleep_until(Nanoseconds deadline) override;

 protected:
  bool wait_keyboard_until(Nanoseconds deadline, bool codes_too) override;
  void on_no_key_waiting() override;
  void wait_for_interrupt_after(InterruptMark since) override;
  // Called as the time limit ends a run, with the time at the limit, before RunStopped is thrown.
  virtual void on_time_limit() {}

 private:
  struct Input {
    Nanoseconds time;
    std::variant<Keystroke, KeyScript::CtrlBreak, KeyScript::Change> what;
  };

  void schedule(Input input);
  void deliver(const Input& input);
  [[noreturn]] void end_at_time_limit();
  // Runs the earliest event due at or before `limit`, or moves time to `limit` if none is.
  void step(Nanoseconds limit);
  bool keyboard_ready(bool codes_too) const;
  std::uint64_t break_count() const;

  Nanoseconds now_ = 0;
  Nanoseconds time_limit_ = kForever;
  std::deque<Input> inputs_;  // ordered by time
  bool scripted_ = false;
  std::function<void()> more_;  // set while the script is open
  Nanoseconds script_end_ = 0;
};

}  // namespace pc::sim
