/*
 * Carries what the program and the user's side share: keys, port writes, interrupt handlers and
 * the counts of ticks and breaks, with the passing of time left to derived classes. Keys and codes
 * go in under the key lock and wake waiters; port writes are stamped and passed to listeners under
 * the port lock. Interrupts run under the interrupt lock, on a handler fetched from its vector.
 * Where locks nest, the order is interrupt, vector, port. The virtual hooks for keys, breaks and
 * timer changes are called after the locks taken here are released, so that an override can take
 * them.
 */
#include "pc/machine.h"

#include <algorithm>
#include <utility>

#include "pc/ports.h"

namespace pc {
namespace {

const char* reason_text(RunStopped::Reason reason) {
  switch (reason) {
    case RunStopped::Reason::script_used_up:
      return "key script used up";
    case RunStopped::Reason::time_limit:
      return "time limit reached";
    case RunStopped::Reason::stop_requested:
      return "stop requested";
  }
  // Reached only by a value outside the enumeration; the switch has no default.
  return "stopped";
}

}  // namespace

RunStopped::RunStopped(Reason reason) : std::runtime_error(reason_text(reason)), reason_(reason) {}

// --- Installed handlers ---

InstalledHandler::InstalledHandler(Machine& machine, Vector vector,
                                   std::shared_ptr<const InterruptHandler> previous)
    : machine_(&machine), vector_(vector), previous_(std::move(previous)) {}

// The source is left without a machine, so its destructor restores nothing and the handler is put
// back once.
InstalledHandler::InstalledHandler(InstalledHandler&& other) noexcept
    : machine_(std::exchange(other.machine_, nullptr)),
      vector_(other.vector_),
      previous_(std::move(other.previous_)) {}

InstalledHandler& InstalledHandler::operator=(InstalledHandler&& other) noexcept {
  // Without this test, assigning an object to itself would take its handler off the vector.
  if (this != &other) {
    restore();
    machine_ = std::exchange(other.machine_, nullptr);
    vector_ = other.vector_;
    previous_ = std::move(other.previous_);
  }
  return *this;
}

// Puts the old handler back whatever is on the vector by now, so nested installations must be
// undone in reverse order. The machine pointer is cleared first, which makes a second call do
// nothing.
void InstalledHandler::restore() {
  if (machine_ == nullptr) return;
  std::exchange(machine_, nullptr)->exchange_handler(vector_, std::move(previous_));
  previous_.reset();
}

Machine::Machine(const MachineConfig& config)
    : video_(config.adapter, config.initial_video_mode), clock_at_start_(config.clock_at_start) {
  standard_routine_ =
      std::make_shared<const InterruptHandler>([this] { standard_timer_routine(); });
  // The same pointer, not an equal routine: later checks for the standard routine compare
  // pointers. The schedule starts at 0 because now() is pure virtual and cannot be called from a
  // constructor.
  timer_handler_ = standard_routine_;
  timer_schedule_.restart(0, kStandardTimerDivisor);
}

Machine::~Machine() = default;

// --- Keyboard ---

std::optional<Keystroke> Machine::peek_key() {
  // Checked before the buffer, so a stop ends the program even while keys are waiting.
  throw_if_stop_requested();
  std::optional<Keystroke> key;
  {
    std::lock_guard lock(key_mutex_);
    key = type_ahead_.peek();
  }
  if (!key) on_no_key_waiting();
  return key;
}

std::optional<Keystroke> Machine::poll_key() {
  throw_if_stop_requested();
  std::optional<Keystroke> key;
  {
    std::lock_guard lock(key_mutex_);
    key = type_ahead_.take();
  }
  if (!key) on_no_key_waiting();
  return key;
}

// Looks and takes under one lock, so the key tested is the key removed. Asked for 3, it takes
// Ctrl-C but leaves a waiting 'a', and does not search behind it. It neither throws on a stop nor
// reports that no key was waiting.
bool Machine::take_key_if_character(std::uint8_t character) {
  std::lock_guard lock(key_mutex_);
  const std::optional<Keystroke> key = type_ahead_.peek();
  if (!key || key->character != character) return false;
  type_ahead_.take();
  return true;
}

Keystroke Machine::read_key() {
  for (;;) {
    // The wait also ends on a Ctrl-Break with no key typed, so its result is ignored and the loop
    // goes on until a key is really taken. A stop leaves through the exception.
    wait_key_until(kForever);
    std::lock_guard lock(key_mutex_);
    if (auto key = type_ahead_.take()) return *key;
  }
}

std::size_t Machine::keys_waiting() const {
  std::lock_guard lock(key_mutex_);
  return type_ahead_.size();
}

InstalledHandler Machine::set_break_handler(InterruptHandler handler) {
  return {*this, InstalledHandler::Vector::ctrl_break,
          exchange_handler(InstalledHandler::Vector::ctrl_break,
                           std::make_shared<const InterruptHandler>(std::move(handler)))};
}

std::shared_ptr<const InterruptHandler> Machine::exchange_handler(
    InstalledHandler::Vector vector, std::shared_ptr<const InterruptHandler> handler) {
  const bool ctrl_break = vector == InstalledHandler::Vector::ctrl_break;
  // The ticks due before the change were the old handler's.
  if (!ctrl_break) settle_timer_counts();
  // Decided under the vector lock but acted on after it, because press_ctrl_break takes that lock
  // itself.
  bool deliver = false;
  std::shared_ptr<const InterruptHandler> previous;
  {
    std::lock_guard lock(vector_mutex_);
    auto& slot = ctrl_break ? break_handler_ : timer_handler_;
    // The flag is cleared only when all the tests before it hold, so a timer handler or an empty
    // one leaves the break waiting. Being a flag and not a count, it makes two unheard breaks run
    // the new handler once.
    deliver = ctrl_break && handler && *handler && std::exchange(break_unheard_, false);
    previous = std::exchange(slot, std::move(handler));
    // Putting the original pointer back makes this true again; a new handler that merely calls the
    // standard routine does not.
    if (!ctrl_break) standard_only_.store(timer_handler_ == standard_routine_);
  }
  // A break pressed before any routine was there to hear it arrives now.
  if (deliver) press_ctrl_break();
  if (!ctrl_break) on_timer_vector_changed();
  return previous;
}

void Machine::type_key(Keystroke key) {
  {
    std::lock_guard lock(key_mutex_);
    type_ahead_.push(key);
  }
  key_signal_.notify_all();
}

void Machine::press_key(ScanKey key) {
  // Read before the lock, so waiting for the lock does not delay the stamp.
  const Nanoseconds time = now();
  {
    std::lock_guard lock(key_mutex_);
    key_changes_.push({key, true, time});
  }
  key_signal_.notify_all();
}

void Machine::set_program_title(std::string text) {
  std::lock_guard lock(title_mutex_);
  // Setting the same text again does not call the observer.
  if (text == program_title_) return;
  program_title_ = std::move(text);
  if (title_observer_) title_observer_();
}

std::string Machine::program_title() const {
  std::lock_guard lock(title_mutex_);
  return program_title_;
}

void Machine::set_title_observer(std::function<void()> observer) {
  // The observer runs under this lock, so once this returns the old one is neither running nor
  // called again.
  std::lock_guard lock(title_mutex_);
  title_observer_ = std::move(observer);
}

void Machine::set_wait_observer(std::function<void(Nanoseconds)> observer) {
  std::lock_guard lock(wait_observer_mutex_);
  wait_observer_ = std::move(observer);
}

void Machine::flow_waits(Nanoseconds until) {
  std::lock_guard lock(wait_observer_mutex_);
  if (wait_observer_) wait_observer_(until);
}

void Machine::release_key(ScanKey key) {
  const Nanoseconds time = now();
  {
    std::lock_guard lock(key_mutex_);
    key_changes_.push({key, false, time});
  }
  key_signal_.notify_all();
}

std::optional<KeyChange> Machine::poll_key_change() {
  throw_if_stop_requested();
  std::optional<KeyChange> change;
  {
    std::lock_guard lock(key_mutex_);
    change = key_changes_.take();
  }
  // Reported even when a typed key is waiting, since only the codes were looked at.
  if (!change) on_no_key_waiting();
  return change;
}

bool Machine::key_held(ScanKey key) const {
  std::lock_guard lock(key_mutex_);
  return key_changes_.held(key);
}

std::optional<Nanoseconds> Machine::first_key_change_time_locked() const {
  // The caller holds the key lock; the pointer leads into the queue, so the time is copied out
  // before the lock goes.
  if (const KeyChange* first = key_changes_.first()) return first->time;
  return std::nullopt;
}

void Machine::press_ctrl_break() {
  {
    std::lock_guard lock(interrupt_lock_);
    std::shared_ptr<const InterruptHandler> handler;
    {
      std::lock_guard v(vector_mutex_);
      handler = break_handler_;
      // Set under the same lock that exchange_handler holds while it looks at the flag: either
      // this press finds the handler or the installation finds the flag.
      if (!handler || !*handler) break_unheard_ = true;
    }
    // Runs without the vector lock, so the handler may change the vectors; the shared pointer
    // keeps it alive if it replaces itself.
    if (handler && *handler) (*handler)();
  }
  // No key announces a break: its waiters are woken to look for what the handler did.
  {
    std::lock_guard lock(key_mutex_);
    // Raised after the handler has run, so a waiter that sees the new count also finds what the
    // handler did. Under the key lock, it cannot fall between a waiter's check and its sleep.
    breaks_.fetch_add(1);
  }
  key_signal_.notify_all();
  on_ctrl_break();
}

// --- Ports ---

void Machine::out(std::uint16_t p, std::uint8_t value) {
  write_port(p, value, false);
}

void Machine::out_heard_now(std::uint16_t p, std::uint8_t value) {
  write_port(p, value, true);
}

void Machine::write_port(std::uint16_t p, std::uint8_t value, bool heard_now) {
  bool reprogrammed = false;
  {
    std::lock_guard lock(io_mutex_);
    // Stamped with the port lock held, so that writes from different threads are stamped in the
    // order in which listeners get them. Neither now() nor a listener may use this machine's ports
    // or schedule here, since the lock is not recursive.
    const Nanoseconds t = now();
    // Writes to the interrupt controller stop here: an acknowledgement is counted, other values
    // have no effect, and listeners hear of neither.
    if (p == port::kInterruptController) {
      if (value == kEndOfInterrupt) ++end_of_interrupt_count_;
      return;
    }
    if (p == port::kSpeakerControl) speaker_control_ = value;
    if (p >= port::kTimerChannel0 && p <= port::kTimerControl) {
      const auto load = pit_.write(p, value);
      // Only a new divisor for channel 0 moves the interrupt schedule, which restarts from the
      // time of this write. Loads of other channels still reach the listeners below.
      if (load && load->channel == 0) {
        timer_schedule_.restart(t, load->divisor);
        reprogrammed = true;
      }
    }
    if (is_timer_or_speaker_port(p)) {
      const PortEvent event{t, p, value, heard_now};
      for (PortListener* listener : listeners_) listener->on_port_write(event);
    }
  }
  if (reprogrammed) on_timer_reprogrammed();
}

std::uint8_t Machine::in(std::uint16_t p) {
  std::lock_guard lock(io_mutex_);
  if (p == port::kSpeakerControl) return speaker_control_;
  return 0xFF;  // nothing else the programs read
}

void Machine::add_port_listener(PortListener* listener) {
  std::lock_guard lock(io_mutex_);
  listeners_.push_back(listener);
}

void Machine::remove_port_listener(PortListener* listener) {
  // Once this returns, no call to the listener is running or will follow, so its owner may destroy
  // it. A listener cannot remove itself from within its own call, which already holds the lock.
  std::lock_guard lock(io_mutex_);
  std::erase(listeners_, listener);
}

std::uint64_t Machine::end_of_interrupt_count() const {
  // Before the lock, because counting ticks takes the port lock itself.
  settle_timer_counts();
  std::lock_guard lock(io_mutex_);
  return end_of_interrupt_count_;
}

// --- Timer interrupt ---

InterruptHandler Machine::timer_handler() const {
  std::lock_guard lock(vector_mutex_);
  // A copy, so that the caller can chain to it later without a lock; an empty vector gives an
  // empty function.
  return timer_handler_ ? *timer_handler_ : InterruptHandler{};
}

InstalledHandler Machine::set_timer_handler(InterruptHandler handler) {
  return {*this, InstalledHandler::Vector::timer,
          exchange_handler(InstalledHandler::Vector::timer,
                           std::make_shared<const InterruptHandler>(std::move(handler)))};
}

void Machine::standard_timer_routine() {
  clock_ticks_.fetch_add(1, std::memory_order_relaxed);
  // Goes through the port like any program's write, so the caller must not hold the port lock.
  out(port::kInterruptController, kEndOfInterrupt);
}

std::uint64_t Machine::clock_tick_count() const {
  settle_timer_counts();
  return clock_ticks_.load();
}

std::uint64_t Machine::timer_interrupt_count() const {
  settle_timer_counts();
  return timer_interrupts_.load();
}

InterruptMark Machine::interrupt_mark() const {
  // Ticks already due are counted into the mark; left out, they would be counted later and end a
  // wait that should last until the next one.
  settle_timer_counts();
  return counted_interrupt_mark();
}

std::uint64_t Machine::count_standard_ticks_until(Nanoseconds t) const {
  // Ticks counted are interrupts run: none while a handler runs, which would let a flow waiting
  // for one go on before the handler is done (a Ctrl-Break's routine half through, say). Those
  // due meanwhile are counted by the next look after it.
  if (interrupt_lock_.held_by_this_thread()) return 0;
  std::lock_guard interrupt(interrupt_lock_);
  // The vector lock next, so that no handler comes on while the ticks are counted.
  std::lock_guard vector(vector_mutex_);
  // Another handler's ticks must really run, so they are left on the schedule for
  // run_timer_interrupt.
  if (timer_handler_ != standard_routine_) return 0;
  std::lock_guard io(io_mutex_);
  std::uint64_t ticks = 0;
  // A tick due exactly at t counts. With ticks due at 55, 110 and 165 ms and t at 120 ms, two are
  // counted and 165 ms stays next.
  while (timer_schedule_.next_tick() <= t) {
    timer_schedule_.advance();
    ++ticks;
  }
  if (ticks == 0) return 0;
  // What the routine does for each: counts the tick, acknowledges it, and it was an interrupt.
  clock_ticks_.fetch_add(ticks);
  end_of_interrupt_count_ += ticks;
  timer_interrupts_.fetch_add(ticks);
  return ticks;
}

void Machine::run_timer_interrupt() {
  std::lock_guard lock(interrupt_lock_);
  std::shared_ptr<const InterruptHandler> handler;
  {
    // A copy, so the handler may replace itself on the vector while it runs.
    std::lock_guard v(vector_mutex_);
    handler = timer_handler_;
  }
  if (handler && *handler) (*handler)();
  // Counted after the handler, still under the interrupt lock, so a waiter released by the count
  // finds its work done. An empty vector counts as well.
  timer_interrupts_.fetch_add(1);
}

Nanoseconds Machine::next_timer_tick() const {
  std::lock_guard lock(io_mutex_);
  return timer_schedule_.next_tick();
}

bool Machine::take_timer_tick(Nanoseconds due) {
  std::lock_guard lock(io_mutex_);
  // If the caller saw a tick due at 55 ms and a new divisor has since moved the next one to 60 ms,
  // the times differ and nothing is claimed.
  if (timer_schedule_.next_tick() != due) return false;
  timer_schedule_.advance();
  return true;
}

void Machine::restart_timer_schedule(Nanoseconds start) {
  // Ticks due before the new start are dropped without being run or counted.
  std::lock_guard lock(io_mutex_);
  timer_schedule_.restart(start, timer_schedule_.divisor());
}

// --- Time ---

TimeOfDay Machine::time_of_day() const {
  // Follows machine time and not the counted ticks, so a program that replaces the timer handler
  // does not slow this clock.
  return clock_at_start_.after(now());
}

void Machine::request_stop() {
  // Set before the waiters are woken, and never cleared, so later checks throw too.
  stop_requested_.store(true);
  {
    std::lock_guard lock(key_mutex_);  // so a key waiter cannot miss the flag
  }
  key_signal_.notify_all();
}

bool Machine::stop_requested() const {
  return stop_requested_.load();
}

void Machine::throw_if_stop_requested() const {
  if (stop_requested_.load()) throw RunStopped(RunStopped::Reason::stop_requested);
}

void Machine::check_not_locked() const {
  if (interrupt_lock_.held_by_this_thread()) {
    // A logic error and not RunStopped, because this is a mistake in the program and not an end
    // asked for from outside.
    throw std::logic_error("the program waits with the interrupt lock held");
  }
}

}  // namespace pc
