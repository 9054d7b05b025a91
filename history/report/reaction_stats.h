#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace history {

// Answer passes to the good answer, counted (or weighted) by their number: percentiles of any
// number of answers in the room of the few hundred values they take.
class ReactionHistogram {
 public:
  void add(std::int32_t passes, double weight = 1);

  // The nearest-rank percentile (0 < p <= 1) by weight, in seconds (a pass is 10 ms); nullopt
  // for none.
  std::optional<double> percentile_seconds(double p) const;

 private:
  static constexpr std::int32_t kDense = 512;  // passes below this are counted in `dense_`
  std::vector<double> dense_;
  std::map<std::int32_t, double> beyond_;  // the rare longer ones (and a damaged file's)
  double total_ = 0;
};

}  // namespace history
