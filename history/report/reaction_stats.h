#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace history {

// The nearest-rank percentile (0 < p <= 1) of answer passes, in seconds (a pass is 10 ms);
// nullopt for none. Reorders `passes`.
std::optional<double> percentile_seconds(std::vector<std::int32_t>& passes, double p);

}  // namespace history
