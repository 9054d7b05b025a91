/*
 * Turns dot-and-dash patterns and the pauses after them into speaker calls, with one set of
 * overloads for each timing. A pattern already ends in one unit of silence, so the character pause
 * adds the remainder, and the group pause counts on a character pause having gone before it.
 */
#include "grouptrainer/trainer/keying.h"

namespace grouptrainer {
namespace {

// Counts are products formed in 16 bits, handed on as the unsigned count of `tone`.
std::uint16_t counts(int units, std::int16_t unit) {
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(units * unit));
}

}  // namespace

void send_pattern(Speaker& speaker, std::string_view pattern, std::int16_t frequency,
                  std::int16_t unit) {
  const auto pitch = static_cast<std::uint16_t>(frequency);
  for (const char symbol : pattern) {
    speaker.tone(pitch, counts(symbol == '-' ? 3 : 1, unit));
    speaker.gap(counts(1, unit));
  }
}

void keep_character_pause(Speaker& speaker, const DesignTiming& timing) {
  speaker.gap(counts(timing.char_gap - 1, timing.unit));
}

// With gaps of 14 and 6 this adds 7 units to the 6 already kept, 13 in all.
void keep_group_pause(Speaker& speaker, const DesignTiming& timing) {
  speaker.gap(counts(timing.word_gap - timing.char_gap - 1, timing.unit));
}

void send_pattern(Speaker& speaker, std::string_view pattern, std::int16_t frequency,
                  const StandardTiming& timing) {
  const auto pitch = static_cast<std::uint16_t>(frequency);
  for (const char symbol : pattern) {
    // Without this test a lower pitch would sound at 33 Hz, because standard_divider raises it to
    // that.
    if (pitch >= kLowestFrequency) {
      speaker.sound(standard_divider(pitch), (symbol == '-' ? 3 : 1) * timing.unit);
    }
    speaker.silence(timing.unit);
  }
}

void keep_character_pause(Speaker& speaker, const StandardTiming& timing) {
  speaker.silence(timing.character_space - timing.unit);
}

void keep_group_pause(Speaker& speaker, const StandardTiming& timing) {
  speaker.silence(timing.word_space - timing.character_space);
}

}  // namespace grouptrainer
