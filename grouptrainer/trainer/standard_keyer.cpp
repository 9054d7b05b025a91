#include "grouptrainer/trainer/standard_keyer.h"

namespace grouptrainer {

void StandardKeyer::set_rates(std::int16_t char_rate, std::int16_t wpm_rate) {
  timing_ = compute_standard_timing(char_rate, wpm_rate);
  char_rate_ = char_rate;
}

// The standard unit depends on the character rate alone: the whole timing anew keeps it.
void StandardKeyer::set_wpm_rate(std::int16_t wpm_rate) {
  timing_ = compute_standard_timing(char_rate_, wpm_rate);
}

// The frequency's 16 bits, taken as unsigned, as the program's own keying takes them.
void StandardKeyer::set_frequency(std::int16_t frequency) {
  const auto pitch = static_cast<std::uint16_t>(frequency);
  audible_ = pitch >= kLowestFrequency;
  divider_ = standard_divider(pitch);
}

void StandardKeyer::send_pattern(std::string_view pattern) {
  for (const char symbol : pattern) {
    if (audible_) speaker_.sound(divider_, (symbol == '-' ? 3 : 1) * timing_.unit);
    speaker_.silence(timing_.unit);
  }
}

void StandardKeyer::keep_character_pause() {
  speaker_.silence(timing_.character_space - timing_.unit);
}

void StandardKeyer::keep_group_pause() {
  speaker_.silence(timing_.word_space - timing_.character_space);
}

}  // namespace grouptrainer
