/*
 * Turns dot-dash patterns into tones and silences of the Speaker, each length a number of units
 * times the unit in 10 ms counts. Rates must be set first, since sending and pausing only read the
 * timing kept here.
 */
#include "grouptrainer/trainer/design_keyer.h"

namespace grouptrainer {
namespace {

// Counts are products formed in 16 bits, handed on as the unsigned count of `tone`.
std::uint16_t counts(int units, std::int16_t unit) {
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(units * unit));
}

}  // namespace

void DesignKeyer::set_rates(std::int16_t char_rate, std::int16_t wpm_rate) {
  timing_.unit = compute_unit(char_rate);
  // Stored before the call below, which computes the spacing from it.
  char_rate_ = char_rate;
  set_wpm_rate(wpm_rate);
}

void DesignKeyer::set_wpm_rate(std::int16_t wpm_rate) {
  const Spacing spacing = compute_spacing(char_rate_, wpm_rate);
  timing_.word_gap = spacing.word_gap;
  timing_.char_gap = spacing.char_gap;
}

// The frequency's 16 bits, taken as unsigned.
void DesignKeyer::set_frequency(std::int16_t frequency) {
  pitch_ = static_cast<std::uint16_t>(frequency);
}

void DesignKeyer::send_pattern(std::string_view pattern) {
  for (const char symbol : pattern) {
    speaker_.tone(pitch_, counts(symbol == '-' ? 3 : 1, timing_.unit));
    speaker_.gap(counts(1, timing_.unit));
  }
}

void DesignKeyer::keep_character_pause() {
  speaker_.gap(counts(timing_.char_gap - 1, timing_.unit));
}

void DesignKeyer::keep_group_pause() {
  // At 20/20 the gaps are 7 and 3: 3 units here after the 3 already passed, 360 ms in all.
  speaker_.gap(counts(timing_.word_gap - timing_.char_gap - 1, timing_.unit));
}

}  // namespace grouptrainer
