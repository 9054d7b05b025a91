/*
 * Turns the drill's screen, key, sound and clock calls into calls on one pc::Machine. Ctrl-Break
 * comes in as a flag set by the installed handler; the key and wait calls look at it and throw
 * BreakPressed in the caller's own flow. The sidetone goes through the timer and speaker ports,
 * with tone_ remembering whether it is on.
 */
#include "senddrill/console/console.h"

#include "pc/ports.h"

namespace senddrill {
namespace {

constexpr std::uint8_t kChannel2SquareWave = 0xB6;  // channel 2, low then high byte, mode 3
constexpr std::uint8_t kSpeakerOn = pc::kSpeakerGate | pc::kSpeakerData;
constexpr int kTimerHz = 1193182;

}  // namespace

Console::Console(pc::Machine& machine)
    : machine_(machine),
      break_routine_(machine.set_break_handler([this] { break_pressed_.store(true); })) {}

void Console::clear_screen() {
  clear_rows(0, kScreenRows - 1);
}

void Console::clear_rows(int first, int last) {
  // A scroll by 0 lines blanks the whole window, as in the BIOS call.
  machine_.video().scroll_up(0, first, 0, last, kScreenColumns - 1, colour::kText);
}

void Console::write(int row, int column, std::string_view text, std::uint8_t attribute) {
  machine_.video().write_run(row, column, text, attribute, column + static_cast<int>(text.size()));
}

void Console::place_cursor(int row, int column) {
  machine_.video().set_cursor_visible(true);
  machine_.video().set_cursor_position(row, column);
}

void Console::hide_cursor() {
  machine_.video().set_cursor_visible(false);
}

void Console::check_break() {
  // The exchange clears the flag as it reads it, so one press throws once.
  if (break_pressed_.exchange(false)) throw BreakPressed{};
}

std::optional<pc::Keystroke> Console::poll_key() {
  check_break();
  return machine_.poll_key();
}

pc::Keystroke Console::read_key() {
  for (;;) {
    check_break();
    if (const auto key = machine_.poll_key()) return *key;
    machine_.wait_key_until(pc::kForever);
  }
}

std::optional<pc::KeyChange> Console::poll_change() {
  check_break();
  return machine_.poll_key_change();
}

void Console::wait_until(pc::Nanoseconds deadline) {
  check_break();
  machine_.wait_key_change_until(deadline);
  // A break during the wait is thrown now, not at the next call.
  check_break();
}

bool Console::reports_releases() const {
  return machine_.reports_key_releases();
}

void Console::tone_on(int frequency) {
  // The keyer's caller asks again at each turn while the key is down; a running tone is left
  // alone, at its first frequency.
  if (tone_) return;
  // 600 Hz gives 1988, 0x07C4: low byte C4, then 07. Below 19 Hz the divider would not fit in 16
  // bits.
  const auto divider = static_cast<std::uint16_t>(kTimerHz / frequency);
  machine_.out(pc::port::kTimerControl, kChannel2SquareWave);
  machine_.out(pc::port::kTimerChannel2, static_cast<std::uint8_t>(divider & 0xFF));
  machine_.out(pc::port::kTimerChannel2, static_cast<std::uint8_t>(divider >> 8));
  // The learner's own key: its tone is heard at once, not behind the sound's window.
  const std::uint8_t kept = machine_.in(pc::port::kSpeakerControl);
  machine_.out_heard_now(pc::port::kSpeakerControl, static_cast<std::uint8_t>(kept | kSpeakerOn));
  tone_ = true;
}

void Console::tone_off() {
  if (!tone_) return;
  const std::uint8_t kept = machine_.in(pc::port::kSpeakerControl);
  // Only the gate and data bits are cleared; the port's other bits stay as read.
  machine_.out_heard_now(pc::port::kSpeakerControl, static_cast<std::uint8_t>(kept & ~kSpeakerOn));
  tone_ = false;
}

pc::Nanoseconds Console::now() const {
  return machine_.now();
}

void Console::sleep_until(pc::Nanoseconds deadline) {
  check_break();
  machine_.sleep_until(deadline);
  check_break();
}

pc::TimeOfDay Console::time_of_day() const {
  return machine_.time_of_day();
}

}  // namespace senddrill
