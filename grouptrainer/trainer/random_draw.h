#pragma once

#include <cstdint>

namespace grouptrainer {

// The index that a fraction 0 <= r < 1 selects: one of the five indexes of `group`, or with
// `previous_groups` set one of the indexes 0 to 5 x group + 4. Never outside that range, whatever
// the fraction.
std::int16_t index_for_fraction(double r, std::int16_t group, bool previous_groups);

// The seeded pseudo-random sequence of practice mode. The generator is defined to the bit
// (splitmix64), so the same seed gives the same stream on every machine.
class RandomDraw {
 public:
  void seed_random(std::int16_t seed);
  // The next fraction r of the sequence, 0 <= r < 1, in steps of 2^-53.
  double random_fraction();
  // An index into CHARSET and patterns, drawn uniformly from the selected groups.
  std::int16_t draw_index(std::int16_t group, bool previous_groups);

 private:
  std::uint64_t state_ = 0;
};

}  // namespace grouptrainer
