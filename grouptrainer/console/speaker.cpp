#include "grouptrainer/console/speaker.h"

#include <utility>

#include "pc/ports.h"

namespace grouptrainer {
namespace {

constexpr std::uint8_t kChannel2SquareWave = 0xB6;  // channel 2, low then high byte, mode 3
constexpr std::uint8_t kSpeakerOn = pc::kSpeakerGate | pc::kSpeakerData;
constexpr std::uint16_t kBeepFrequency = 1000;  // divider 1331
constexpr std::uint16_t kBeepCounts = 25;

}  // namespace

pc::Nanoseconds Speaker::next_start() {
  const pc::Nanoseconds now = machine_.now();
  if (now >= deadline_ && now - deadline_ < kCountLength) return deadline_;
  // A fresh start: made a deadline of its own, so that the port writes that follow are stamped
  // with it exactly, as they are after every later wait.
  machine_.sleep_until(now);
  return now;
}

void Speaker::wait(pc::Nanoseconds start, pc::Nanoseconds length) {
  deadline_ = start + length;
  machine_.sleep_until(deadline_);
}

void Speaker::tone(std::uint16_t frequency, std::uint16_t counts) {
  if (frequency < kLowestFrequency) {
    answering_ = false;
    return;
  }
  // Fits 16 bits from 33 Hz up.
  sound(static_cast<std::uint16_t>(TIMER_DIVIDEND / frequency),
        static_cast<pc::Nanoseconds>(counts) * kCountLength);
}

void Speaker::gap(std::uint16_t counts) {
  silence(static_cast<pc::Nanoseconds>(counts) * kCountLength);
}

void Speaker::sound(std::uint16_t divider, pc::Nanoseconds length) {
  const pc::Nanoseconds previous = deadline_;
  const pc::Nanoseconds start = next_start();
  const bool at_once = std::exchange(answering_, false) && start != previous;
  machine_.out(pc::port::kTimerControl, kChannel2SquareWave);
  machine_.out(pc::port::kTimerChannel2, static_cast<std::uint8_t>(divider & 0xFF));
  machine_.out(pc::port::kTimerChannel2, static_cast<std::uint8_t>((divider >> 8) & 0xFF));
  const std::uint8_t kept = machine_.in(pc::port::kSpeakerControl);
  const auto on = static_cast<std::uint8_t>(kept | kSpeakerOn);
  if (at_once) {
    machine_.out_heard_now(pc::port::kSpeakerControl, on);
  } else {
    machine_.out(pc::port::kSpeakerControl, on);
  }
  wait(start, length);
  machine_.out(pc::port::kSpeakerControl, kept);
}

void Speaker::silence(pc::Nanoseconds length) {
  wait(next_start(), length);
}

void Speaker::beep() {
  tone(kBeepFrequency, kBeepCounts);
}

}  // namespace grouptrainer
