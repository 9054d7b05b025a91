/*
 * Runs the machine on virtual time in a single thread. The waiting calls go through step, which
 * picks the earlier of the next queued input and the next timer tick, moves now_ there and runs
 * it. Scripts fill the queue through schedule, while an open script is asked for more whenever
 * time reaches script_end_. A run ends with RunStopped thrown out of the waiting call, at the time
 * limit or when a used-up script leaves the program asking for a key.
 */
#include "pc/sim/sim_machine.h"

#include <algorithm>

namespace pc::sim {

SimMachine::SimMachine(const MachineConfig& config) : Machine(config) {
  set_reports_key_releases(true);  // a script says every press and release it means
}

void SimMachine::deliver(const Input& input) {
  if (const auto* key = std::get_if<Keystroke>(&input.what)) {
    type_key(*key);
  } else if (const auto* change = std::get_if<KeyScript::Change>(&input.what)) {
    if (change->pressed) {
      press_key(change->key);
    } else {
      release_key(change->key);
    }
  } else {
    press_ctrl_break();
  }
}

void SimMachine::schedule(Input input) {
  // An input due now or earlier skips the queue and takes effect before this returns.
  if (input.time <= now_) {
    deliver(input);
    return;
  }
  // upper_bound lands after inputs of equal time, which keeps their order: a new input at 5 among
  // 5, 5, 9 goes just before the 9.
  const auto later = std::upper_bound(inputs_.begin(), inputs_.end(), input.time,
                                      [](Nanoseconds t, const Input& in) { return t < in.time; });
  inputs_.insert(later, input);
}

void SimMachine::schedule_key(Nanoseconds at, Keystroke key) {
  schedule({at, key});
}

void SimMachine::schedule_ctrl_break(Nanoseconds at) {
  schedule({at, KeyScript::CtrlBreak{}});
}

void SimMachine::schedule_key_change(Nanoseconds at, ScanKey key, bool pressed) {
  schedule({at, KeyScript::Change{key, pressed}});
}

void SimMachine::load_script(const KeyScript& script) {
  load_script([&script](const KeyScriptSink& sink) {
    for (const KeyScript::Item& item : script.items) sink(item);
    return script.end_time;
  });
}

void SimMachine::load_script(const std::function<Nanoseconds(const KeyScriptSink&)>& read) {
  scripted_ = true;
  // Script times count from here: with the clock at 2 s, an item at 500 ms is due at 2.5 s.
  const Nanoseconds start = now_;
  const Nanoseconds end_time = read([this, start](const KeyScript::Item& item) {
    schedule({start + item.time, item.input});
  });
  // A second, shorter script must not pull the end of an earlier one back.
  script_end_ = std::max(script_end_, start + end_time);
}

void SimMachine::open_script(std::function<void()> more) {
  scripted_ = true;
  script_end_ = std::max(script_end_, now_);
  // The loop below repeats until the callback closes the script or extends it by more than zero; a
  // zero wait leaves the end at now_ and gets it called again.
  more_ = std::move(more);
  while (more_ && now_ >= script_end_) more_();
}

void SimMachine::extend_script(Nanoseconds wait) {
  script_end_ = std::max(script_end_, now_) + std::max<Nanoseconds>(wait, 0);
}

void SimMachine::close_script() {
  more_ = nullptr;
}

// An empty queue is not enough, because a trailing wait still has to pass.
bool SimMachine::script_used_up() const {
  return inputs_.empty() && now_ >= script_end_;
}

std::uint64_t SimMachine::break_count() const {
  std::lock_guard lock(key_mutex());
  return breaks_locked();
}

bool SimMachine::keyboard_ready(bool codes_too) const {
  std::lock_guard lock(key_mutex());
  return keyboard_ready_locked(codes_too);
}

void SimMachine::step(Nanoseconds limit) {
  const Nanoseconds next_input = inputs_.empty() ? kForever : inputs_.front().time;
  const Nanoseconds next_tick = next_timer_tick();
  const Nanoseconds next = std::min(next_input, next_tick);
  if (more_ && std::min(next, limit) >= script_end_) {
    // Time stops at the open script's end until it says what comes next; keys typed there
    // come before anything else due at that instant, as a whole script's would.
    now_ = std::max(now_, script_end_);
    while (more_ && now_ >= script_end_) more_();
    return;
  }
  if (next > limit) {
    if (limit > time_limit_) end_at_time_limit();
    // max keeps the clock from running backwards when the limit is already past.
    now_ = std::max(now_, limit);
    return;
  }
  if (next > time_limit_) end_at_time_limit();
  now_ = std::max(now_, next);
  // On a tie the input goes first, and the tick waits for the next step.
  if (next_input <= next_tick) {
    // Copied and removed before delivery, so the queue no longer holds it while its effects run.
    const Input input = inputs_.front();
    inputs_.pop_front();
    deliver(input);
  } else {
    if (take_timer_tick(next_tick)) run_timer_interrupt();
  }
}

void SimMachine::end_at_time_limit() {
  now_ = time_limit_;
  on_time_limit();
  throw RunStopped(RunStopped::Reason::time_limit);
}

void SimMachine::advance_to(Nanoseconds t) {
  // Reaching t does not end the loop: inputs and ticks due exactly at t still run.
  while (now_ < t || (!inputs_.empty() && inputs_.front().time <= t) || next_timer_tick() <= t) {
    step(t);
  }
}

void SimMachine::sleep_until(Nanoseconds deadline) {
  check_not_locked();
  throw_if_stop_requested();
  advance_to(deadline);
}

bool SimMachine::wait_keyboard_until(Nanoseconds deadline, bool codes_too) {
  check_not_locked();
  throw_if_stop_requested();
  // Taken before the loop, so a break that arrives during the wait ends it early with false.
  const std::uint64_t breaks = break_count();
  for (;;) {
    // Checked first, so input already there is returned even if the script is used up or the
    // deadline has passed.
    if (keyboard_ready(codes_too)) return true;
    if (break_count() != breaks) return false;
    // Nothing more can ever arrive: the run is over.
    if (scripted_ ? script_used_up() : (inputs_.empty() && deadline == kForever)) {
      throw RunStopped(RunStopped::Reason::script_used_up);
    }
    if (now_ >= deadline) return false;
    // A trailing wait of the script is an event too: the run ends when it has passed.
    const Nanoseconds limit =
        (scripted_ && now_ < script_end_) ? std::min(deadline, script_end_) : deadline;
    step(limit);
  }
}

void SimMachine::wait_for_interrupt_after(InterruptMark since) {
  check_not_locked();
  throw_if_stop_requested();
  while (interrupt_mark() == since) step(kForever);
}

void SimMachine::on_no_key_waiting() {
  if (scripted_ && script_used_up()) throw RunStopped(RunStopped::Reason::script_used_up);
}

}  // namespace pc::sim
