#include "copydrill/console/numbers/random_generator.h"

#include "copydrill/console/numbers/real_conversion.h"

namespace copydrill {

Real RandomGenerator::next_random() {
  const std::uint64_t product = std::uint64_t{random_state_} * kMultiplier + kIncrement;
  random_state_ = static_cast<std::uint32_t>(product & kMask);
  // Both are exact in a float: the state has 24 bits and 2^24 is a power of two.
  return static_cast<Real>(random_state_) / static_cast<Real>(kMask + 1);
}

void RandomGenerator::set_random_seed(Real n, const Where& where) {
  const auto bits = static_cast<std::uint32_t>(static_cast<std::uint16_t>(to_integer(n, where)));
  random_state_ = (bits << 8) | (random_state_ & 0xFFu);
}

}  // namespace copydrill
