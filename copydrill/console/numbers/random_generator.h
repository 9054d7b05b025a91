#pragma once

#include <cstdint>

#include "copydrill/console/base/fatal_place.h"
#include "copydrill/console/base/text.h"

namespace copydrill {

// The program's 24-bit linear congruential generator.
class RandomGenerator {
 public:
  static constexpr std::uint32_t kStartState = 0x000005;

  // Advances the state and returns state / 2^24, a real in [0, 1) that a float holds exactly.
  Real next_random();
  // Bits 8 to 23 of the state become the 16 bits of n (two's complement); bits 0 to 7 stay.
  // n is rounded to an integer first ("Overflow" outside -32768 to 32767).
  void set_random_seed(Real n, const Where& where = Where::current());

  std::uint32_t random_state() const { return random_state_; }

 private:
  static constexpr std::uint32_t kMultiplier = 0x0343FD;
  static constexpr std::uint32_t kIncrement = 0x1A9EC3;
  static constexpr std::uint32_t kMask = 0xFFFFFF;

  std::uint32_t random_state_ = kStartState;
};

}  // namespace copydrill
