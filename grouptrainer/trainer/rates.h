#pragma once

#include <cstdint>

namespace grouptrainer {

// The rates that have a sound meaning: from 1 word per minute up to 120, where one element is
// one count of 10 ms. The program accepts no others, so no timing divides by zero.
inline constexpr std::int16_t kLowestRate = 1;
inline constexpr std::int16_t kHighestRate = 120;

constexpr bool is_valid_rate(std::int16_t rate) {
  return rate >= kLowestRate && rate <= kHighestRate;
}

}  // namespace grouptrainer
