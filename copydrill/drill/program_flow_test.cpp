#include "copydrill/drill/program_flow.h"

#include <gtest/gtest.h>

namespace copydrill {
namespace {

TEST(TempoForSpeed, NineTimesTheSpeedWithin32To255) {
  struct Case {
    Real speed;
    Real tempo;
  };
  for (const Case c :
       {Case{20, 180}, Case{3, 32}, Case{29, 255}, Case{0, 32}, Case{-4, 32}, Case{5, 45},
        Case{25, 225}, Case{10.5f, 94.5f}, Case{1e38f, 255}, Case{-1e38f, 32}}) {
    EXPECT_EQ(tempo_for_speed(c.speed), c.tempo) << c.speed;
  }
}

}  // namespace
}  // namespace copydrill
