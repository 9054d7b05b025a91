/*
 * Turns a seed into a repeatable stream of fractions, and each fraction into a character index.
 * draw_index advances the generator by one step and passes the fraction to index_for_fraction,
 * which depends on its arguments alone. Seeding again restarts the stream.
 */
#include "grouptrainer/trainer/random_draw.h"

#include <algorithm>
#include <cmath>

#include "grouptrainer/trainer/character_set.h"

namespace grouptrainer {

std::int16_t index_for_fraction(double r, std::int16_t group, bool previous_groups) {
  const double first = previous_groups ? 0.0 : kGroupSize * static_cast<double>(group);
  const double count = previous_groups ? kGroupSize * (static_cast<double>(group) + 1.0)
                                       : static_cast<double>(kGroupSize);
  const double last = kGroupSize * static_cast<double>(group) + (kGroupSize - 1);
  // Rounding can carry a fraction a hair below 1 up to the end of the range.
  const double index = std::clamp(std::trunc(count * r + first), first, last);
  return static_cast<std::int16_t>(index);
}

void RandomDraw::seed_random(std::int16_t seed) {
  // Going through 16 unsigned bits stops sign extension: seed -1 becomes state 65535.
  state_ = static_cast<std::uint64_t>(static_cast<std::uint16_t>(seed));
}

double RandomDraw::random_fraction() {
  state_ += 0x9E3779B97F4A7C15u;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
  z ^= z >> 31;
  return static_cast<double>(z >> 11) * 0x1.0p-53;
}

std::int16_t RandomDraw::draw_index(std::int16_t group, bool previous_groups) {
  return index_for_fraction(random_fraction(), group, previous_groups);
}

}  // namespace grouptrainer
