#include "pc/periodic_schedule.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

// The exact tick time from the start, with 128-bit arithmetic as the reference.
Nanoseconds ideal_tick(Nanoseconds start, std::int64_t k, std::int64_t divisor) {
  __extension__ using Wide = __int128;
  return start + static_cast<Nanoseconds>(static_cast<Wide>(k) * divisor * kNanosecondsPerSecond /
                                          kTimerClockHz);
}

TEST(PeriodicSchedule, EveryTickIsExactFromTheStartEvenAfterHours) {
  for (const std::int64_t divisor : {2048, 65536, 1, 1193}) {
    PeriodicSchedule schedule;
    schedule.restart(12345, divisor);
    // About three hours at divisor 2048, far longer at the others.
    for (std::int64_t k = 1; k <= 6'000'000; ++k) {
      ASSERT_EQ(schedule.next_tick(), ideal_tick(12345, k, divisor))
          << "divisor " << divisor << " tick " << k;
      schedule.advance();
    }
  }
}

}  // namespace
}  // namespace pc
