#pragma once

#include "pc/machine_time.h"

namespace copydrill {

// Gives the passes of a loop a fixed length of machine time: pass k of a loop that started at
// t0 ends at t0 + k x period. A pass that overran its end (the machine was held up) ends at the
// next boundary of the same grid, so the loop neither drifts nor catches up in a burst.
class PassPacer {
 public:
  PassPacer(pc::Nanoseconds start, pc::Nanoseconds period)
      : period_(period), deadline_(start + period) {}

  // Where the current pass ends.
  pc::Nanoseconds deadline() const { return deadline_; }

  // Moves on to the pass that is running at `now`: past every boundary at or before it.
  void catch_up(pc::Nanoseconds now) {
    if (now < deadline_) return;
    deadline_ += ((now - deadline_) / period_ + 1) * period_;
  }

 private:
  pc::Nanoseconds period_;
  pc::Nanoseconds deadline_;
};

}  // namespace copydrill
