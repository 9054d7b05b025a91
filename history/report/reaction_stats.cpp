#include "history/report/reaction_stats.h"

#include <utility>

namespace history {

void ReactionHistogram::add(std::int32_t passes, double weight) {
  if (weight <= 0) return;
  if (passes >= 0 && passes < kDense) {
    if (dense_.size() <= static_cast<std::size_t>(passes)) {
      dense_.resize(static_cast<std::size_t>(passes) + 1);
    }
    dense_[static_cast<std::size_t>(passes)] += weight;
  } else {
    beyond_[passes] += weight;
  }
  total_ += weight;
}

std::optional<double> ReactionHistogram::percentile_seconds(double p) const {
  std::vector<std::pair<std::int32_t, double>> values;  // in order
  auto above = beyond_.begin();
  for (; above != beyond_.end() && above->first < 0; ++above) values.push_back(*above);
  for (std::size_t passes = 0; passes < dense_.size(); ++passes) {
    if (dense_[passes] > 0) values.emplace_back(static_cast<std::int32_t>(passes), dense_[passes]);
  }
  values.insert(values.end(), above, beyond_.end());
  if (values.empty()) return std::nullopt;
  // The first value whose running weight reaches p of the whole: for counts, the value at rank
  // ceil(p n). Rounding may keep the running sum just short of the whole: then the last value.
  const double rank = p * total_;
  double running = 0;
  for (const auto& [passes, weight] : values) {
    running += weight;
    if (running >= rank) return passes / 100.0;
  }
  return values.back().first / 100.0;
}

}  // namespace history
