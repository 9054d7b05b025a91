/*
 * Finds a percentile by nearest rank with a partial sort, so the result is a recorded value and
 * not an interpolated one.
 */
#include "history/report/reaction_stats.h"

#include <algorithm>
#include <cmath>

namespace history {

std::optional<double> percentile_seconds(std::vector<std::int32_t>& passes, double p) {
  if (passes.empty()) return std::nullopt;
  // Ranks start at 1: for 7 passes, p = 0.5 gives ceil(3.5) = 4 and p = 0.9 gives ceil(6.3) = 7,
  // the largest.
  const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(passes.size())));
  const std::size_t index = std::clamp<std::size_t>(rank, 1, passes.size()) - 1;
  std::nth_element(passes.begin(), passes.begin() + static_cast<std::ptrdiff_t>(index),
                   passes.end());
  return static_cast<double>(passes[index]) / 100.0;
}

}  // namespace history
