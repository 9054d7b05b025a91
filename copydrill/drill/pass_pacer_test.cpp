#include "copydrill/drill/pass_pacer.h"

#include <gtest/gtest.h>

namespace copydrill {
namespace {

using pc::milliseconds;

TEST(PassPacer, PassesEndOnTheirGridAndAnOverrunSkipsToTheNextBoundary) {
  PassPacer pacer(milliseconds(3), milliseconds(10));
  EXPECT_EQ(pacer.deadline(), milliseconds(13));
  pacer.catch_up(milliseconds(5));  // still in the first pass
  EXPECT_EQ(pacer.deadline(), milliseconds(13));
  pacer.catch_up(milliseconds(13));  // woke at its end: the second pass
  EXPECT_EQ(pacer.deadline(), milliseconds(23));
  pacer.catch_up(milliseconds(23) + 1);  // woke a little late: no drift
  EXPECT_EQ(pacer.deadline(), milliseconds(33));
  pacer.catch_up(milliseconds(71));  // held up for four periods: no burst of short passes
  EXPECT_EQ(pacer.deadline(), milliseconds(73));
}

}  // namespace
}  // namespace copydrill
