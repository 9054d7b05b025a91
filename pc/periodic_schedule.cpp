#include "pc/periodic_schedule.h"

namespace pc {

void PeriodicSchedule::restart(Nanoseconds start, std::int64_t divisor) {
  divisor_ = divisor;
  base_ = start;
  counts_ = divisor;
}

Nanoseconds PeriodicSchedule::next_tick() const {
  return base_ + timer_counts_to_nanoseconds(counts_);
}

void PeriodicSchedule::advance() {
  counts_ += divisor_;
  // A whole second of counts is exactly 10^9 ns: fold it into the base, exactly.
  if (counts_ >= kTimerClockHz) {
    counts_ -= kTimerClockHz;
    base_ += kNanosecondsPerSecond;
  }
}

}  // namespace pc
