/*
 * Computes the dot length and the Farnsworth gaps from the two rates, with each rate checked
 * before it is used as a divisor. Both functions are pure and truncate towards zero.
 */
#include "grouptrainer/trainer/design_timing.h"

#include <cmath>
#include <stdexcept>

namespace grouptrainer {
namespace {

// Checked in every build: none of the project's build trees keeps assert().
void expect_valid_rate(std::int16_t rate, const char* what) {
  if (!is_valid_rate(rate)) throw std::invalid_argument(what);
}

}  // namespace

std::int16_t compute_unit(std::int16_t char_rate) {
  expect_valid_rate(char_rate, "compute_unit: char_rate outside 1 to 120");
  // At 18 words per minute 6000 / 900 gives 6 counts, or 60 ms.
  return static_cast<std::int16_t>(6000 / (50 * char_rate));
}

Spacing compute_spacing(std::int16_t char_rate, std::int16_t wpm_rate) {
  expect_valid_rate(char_rate, "compute_spacing: char_rate outside 1 to 120");
  expect_valid_rate(wpm_rate, "compute_spacing: wpm_rate outside 1 to 120");
  const double c = char_rate;
  const double w = wpm_rate;
  // For c = 18 and w = 13: 3479 / 247 = 14.08, so 14, and then char_gap = 42 / 7 = 6.
  const double word_gap = std::trunc((350.0 * c - 217.0 * w) / (19.0 * w));
  const double char_gap = std::trunc(3.0 * word_gap / 7.0);
  return {static_cast<std::int16_t>(word_gap), static_cast<std::int16_t>(char_gap)};
}

}  // namespace grouptrainer
