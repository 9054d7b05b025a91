#include "grouptrainer/trainer/standard_timing.h"

#include <stdexcept>

#include "grouptrainer/trainer/rates.h"

namespace grouptrainer {
namespace {

constexpr std::int64_t kUnitsPerWord = 50;       // PARIS with its word space
constexpr std::int64_t kSpaceUnitsPerWord = 19;  // four character spaces of 3 and one of 7
constexpr std::int64_t kMinuteNs = 60'000'000'000;

// Rounded to the nearest nanosecond; the quotients are positive.
constexpr std::int64_t rounded_quotient(std::int64_t numerator, std::int64_t denominator) {
  return (numerator + denominator / 2) / denominator;
}

}  // namespace

StandardTiming compute_standard_timing(std::int16_t char_rate, std::int16_t wpm_rate) {
  if (!is_valid_rate(char_rate) || !is_valid_rate(wpm_rate)) {
    throw std::invalid_argument("compute_standard_timing: a rate outside 1 to 120");
  }
  const std::int64_t c = char_rate;
  const std::int64_t w = wpm_rate;
  StandardTiming timing;
  timing.unit = rounded_quotient(kMinuteNs, kUnitsPerWord * c);
  if (c <= w) {
    timing.character_space = 3 * timing.unit;
    timing.word_space = 7 * timing.unit;
    return timing;
  }
  // A word of the overall speed lasts a minute / w; its 31 units of characters go at c, and
  // the rest is its spacing: a minute x (1/w - 31/(50 c)) = a minute x (50 c - 31 w)/(50 w c).
  const std::int64_t spacing_numerator = kMinuteNs * (kUnitsPerWord * c - 31 * w);
  const std::int64_t spacing_denominator = kUnitsPerWord * w * c * kSpaceUnitsPerWord;
  timing.character_space = rounded_quotient(3 * spacing_numerator, spacing_denominator);
  timing.word_space = rounded_quotient(7 * spacing_numerator, spacing_denominator);
  return timing;
}

std::uint16_t standard_divider(std::uint16_t frequency) {
  const std::int64_t f = frequency < 33 ? 33 : frequency;
  // The pitch clock / d falls as d grows: of the two dividers around clock / f, the one whose
  // pitch misses f by less (|clock - f d| / d, compared without dividing).
  const std::int64_t below = pc::kTimerClockHz / f;
  const std::int64_t above = below + 1;
  const std::int64_t miss_below = (pc::kTimerClockHz - f * below) * above;
  const std::int64_t miss_above = (f * above - pc::kTimerClockHz) * below;
  return static_cast<std::uint16_t>(miss_below <= miss_above ? below : above);
}

}  // namespace grouptrainer
