#pragma once

#include <cstdint>

namespace grouptrainer {

// The rates that have a sound meaning: from 1 word per minute up to 120, where one element is
// one count of 10 ms. The program accepts no others, so no computation below divides by zero.
inline constexpr std::int16_t kLowestRate = 1;
inline constexpr std::int16_t kHighestRate = 120;

constexpr bool is_valid_rate(std::int16_t rate) {
  return rate >= kLowestRate && rate <= kHighestRate;
}

// Element length and Farnsworth spacing, all in 16 bits: `unit` in counts of 10 ms, the gaps in
// units.
struct Timing {
  std::int16_t unit = 0;
  std::int16_t word_gap = 0;
  std::int16_t char_gap = 0;
};

// 6000 div (50 x char_rate): the dot of the 50-unit standard word at char_rate words per minute.
// Contract: char_rate is a valid rate (checked; std::invalid_argument otherwise).
std::int16_t compute_unit(std::int16_t char_rate);

struct Spacing {
  std::int16_t word_gap = 0;
  std::int16_t char_gap = 0;
};

// word_gap = trunc((350 c - 217 w) / (19 w)) and char_gap = trunc(3 word_gap / 7), in double
// precision, so that characters go at char_rate c while words keep the pace of wpm_rate w.
// Contract: both are valid rates (checked; std::invalid_argument otherwise).
Spacing compute_spacing(std::int16_t char_rate, std::int16_t wpm_rate);

}  // namespace grouptrainer
