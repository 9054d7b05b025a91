#pragma once

#include <cstdint>

#include "pc/machine.h"

namespace grouptrainer {

// Dividend of the tone generator's divider: the divider for a frequency f is TIMER_DIVIDEND div f,
// so the pitch heard is 1193182 / divider, about nine tenths of f.
inline constexpr std::uint32_t TIMER_DIVIDEND = 1331000;
// The frequency with which every gap is timed. Gaps are kept as true silence of the same
// length (see `Speaker::gap`).
inline constexpr std::uint16_t SILENCE_FREQUENCY = 20000;
// Frequencies below this make no sound and take no time.
inline constexpr std::uint16_t kLowestFrequency = 33;
// Time is counted in counts of 10 ms.
inline constexpr pc::Nanoseconds kCountLength = pc::milliseconds(10);

static_assert(SILENCE_FREQUENCY >= kLowestFrequency, "a gap must take its time");

// The speaker through timer channel 2 and port 61h. Every wait is a sleep to an absolute
// deadline; while tones and gaps follow each other each one starts at the previous one's
// deadline, so a character, a group or an hour of practice never drifts.
class Speaker {
 public:
  explicit Speaker(pc::Machine& machine) : machine_(machine) {}

  // A square wave of 1193182 / (TIMER_DIVIDEND div frequency) Hz for `counts` counts, then the
  // speaker off again. Below kLowestFrequency: returns at once.
  void tone(std::uint16_t frequency, std::uint16_t counts);
  // The gap tone (`tone` at SILENCE_FREQUENCY) rendered as true silence: the speaker stays off
  // and the tone generator is left alone; only the time passes.
  void gap(std::uint16_t counts);
  // The system beep: a quarter second at about 896 Hz.
  void beep();
  // The next tone answers a key just read (learn mode): where it starts afresh, its first edge
  // is written to be heard at once (pc::Machine::out_heard_now). Practice keeps to its grid.
  void answer_key() { answering_ = true; }

  // The primitives under `tone` and `gap`, for lengths that are not whole counts: a square wave
  // with the tone generator at `divider` for `length`, then the speaker off again; and
  // `length` of silence.
  void sound(std::uint16_t divider, pc::Nanoseconds length);
  void silence(pc::Nanoseconds length);

  // The deadline the last tone or gap ended at.
  pc::Nanoseconds last_deadline() const { return deadline_; }

 private:
  // Where the next tone or gap starts: at the previous deadline when it follows straight on
  // (the machine's clock has moved less than one count past it), otherwise now.
  pc::Nanoseconds next_start();
  void wait(pc::Nanoseconds start, pc::Nanoseconds length);

  pc::Machine& machine_;
  pc::Nanoseconds deadline_ = -kCountLength;
  bool answering_ = false;
};

}  // namespace grouptrainer
