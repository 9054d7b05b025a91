#pragma once

#include <cstdint>

#include "pc/machine_time.h"

namespace pc {

// When timer channel 0 interrupts: at start + k x divisor / clock, for k = 1, 2, ...
// Every tick time is computed from the start, never from the previous tick, so it never drifts.
class PeriodicSchedule {
 public:
  // Restarts counting at `start` with a divisor of 1 to 65536.
  void restart(Nanoseconds start, std::int64_t divisor);

  std::int64_t divisor() const { return divisor_; }
  Nanoseconds next_tick() const;
  // Moves on to the tick after next_tick().
  void advance();

 private:
  Nanoseconds base_ = 0;     // whole seconds of ticks already folded in
  std::int64_t counts_ = 0;  // timer counts from base_ to the next tick
  std::int64_t divisor_ = kStandardTimerDivisor;
};

}  // namespace pc
