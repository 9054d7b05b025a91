#pragma once

#include <cstdint>

#include "grouptrainer/trainer/rates.h"

namespace grouptrainer {

// The program's own timing: element length and Farnsworth spacing, all in 16 bits: `unit` in
// counts of 10 ms, the gaps in units.
struct DesignTiming {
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
