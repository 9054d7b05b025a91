/*
 * Works out durations in fast ticks and pitches as timer divisors, in integer arithmetic that
 * mostly rounds down.
 */
#include "copydrill/sound/note_timing.h"

#include <algorithm>

#include "pc/machine_time.h"

namespace copydrill {
namespace {

constexpr std::uint32_t kWholeNoteAtTempoOne = 0x22200;  // 139776 fast ticks

}  // namespace

std::uint32_t note_duration(int tempo, int length) {
  // Tempo 180 and length 7 give 139776 / 1260 = 110. Neither factor may be zero.
  return kWholeNoteAtTempoOne / static_cast<std::uint32_t>(tempo * length);
}

std::optional<std::uint16_t> dotted_duration(std::uint32_t duration, int dots) {
  // Stopping beyond 16 bits keeps the product from overflowing, however many dots follow.
  for (int i = 0; i < dots && duration <= 0xFFFF; ++i) duration = duration * 3 / 2;
  if (duration > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(duration);
}

int step_frequency(int octave, int step) {
  const int value = kNoteTable[static_cast<std::size_t>(step)];
  const int shift = kHighestOctave - octave;
  // Without this return the shift below would be by -1, which is undefined.
  if (shift == 0) return value;
  return (value + (1 << (shift - 1))) >> shift;
}

int note_frequency(int note) {
  // Note 50 is octave 4, step 1.
  return step_frequency((note - 1) / 12, (note - 1) % 12);
}

std::uint16_t tone_divisor(int frequency) {
  return static_cast<std::uint16_t>(pc::kTimerClockHz / frequency);
}

NoteParts articulate(Articulation articulation, std::uint16_t duration) {
  const std::uint32_t d = duration;
  switch (articulation) {
    case Articulation::legato:
      return {duration, 0};
    case Articulation::normal:
      // The parts round down separately: 291 gives 254 and 36.
      return {static_cast<std::uint16_t>(std::max<std::uint32_t>(1, 7 * d / 8)),
              static_cast<std::uint16_t>(d / 8)};
    case Articulation::staccato:
      return {static_cast<std::uint16_t>(std::max<std::uint32_t>(1, 3 * d / 4)),
              static_cast<std::uint16_t>(d / 4)};
  }
  return {duration, 0};
}

}  // namespace copydrill
