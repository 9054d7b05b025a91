#include "pc/audio/band_limited_steps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pc::audio {
namespace {

// Steps at these sample positions from the start, alternately up and down, read in pieces of
// `piece` samples; each step is added once reading is within a lookahead of it, as a renderer
// adds them.
std::vector<double> read_steps(const std::vector<double>& at, std::size_t piece,
                               std::size_t length) {
  BandLimitedSteps steps;
  std::vector<double> out;
  std::size_t next = 0;
  while (out.size() < length) {
    const std::size_t count = std::min(piece, length - out.size());
    for (; next < at.size() &&
           at[next] < static_cast<double>(out.size() + count + BandLimitedSteps::kHalfWidth);
         ++next) {
      const double position = at[next] - static_cast<double>(out.size());
      const double whole = std::floor(position);
      steps.add_step(static_cast<std::int64_t>(whole), position - whole,
                     next % 2 == 0 ? 1.0 : -1.0);
    }
    std::vector<double> block(count);
    steps.read(block);
    out.insert(out.end(), block.begin(), block.end());
  }
  return out;
}

TEST(BandLimitedSteps, AnyPieceSizeGivesTheSameSamplesAndEveryStepItsFullLevel) {
  // Close steps and long gaps, so the taps wrap around their ring and make it grow.
  const std::vector<double> at = {40.25, 41.5, 90.0, 700.75, 702.0, 703.125, 5000.5, 5001.0};
  const std::size_t length = 6000;
  const auto whole = read_steps(at, length, length);
  for (const std::size_t piece : {1u, 7u, 64u, 255u, 1000u}) {
    EXPECT_EQ(read_steps(at, piece, length), whole) << piece;
  }
  // Away from the steps the level is the sum of those before: 1 from 90 to 700, 0 after 703.
  EXPECT_EQ(whole[0], 0.0);
  EXPECT_NEAR(whole[300], 1.0, 1e-12);
  EXPECT_NEAR(whole[2000], 0.0, 1e-12);
  EXPECT_NEAR(whole[length - 1], 0.0, 1e-12);
}

TEST(BandLimitedSteps, SettlesOnlyOnceEveryStepIsReadAndThenHoldsTheGivenLevel) {
  BandLimitedSteps steps;
  EXPECT_TRUE(steps.settled());
  steps.add_step(100, 0.5, 1.0);
  std::vector<double> block(100);
  steps.read(block);
  EXPECT_FALSE(steps.settled());
  block.resize(BandLimitedSteps::kHalfWidth + 1);
  steps.read(block);
  EXPECT_TRUE(steps.settled());
  steps.settle_to(1.0);
  steps.read(block);
  for (const double level : block) EXPECT_EQ(level, 1.0);
}

}  // namespace
}  // namespace pc::audio
