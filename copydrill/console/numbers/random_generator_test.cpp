/*
 * Replays known states of the generator through a long run of draws and a reseed, then checks how
 * a seed is placed in the state and that results stay in [0, 1).
 */
#include "copydrill/console/numbers/random_generator.h"

#include <gtest/gtest.h>

namespace copydrill {
namespace {

TEST(RandomGenerator, FollowsTheSequenceOfTheTitleAndTheFirstRound) {
  RandomGenerator random;
  EXPECT_EQ(random.random_state(), 0x000005u);
  // 5 x 0x343FD + 0x1A9EC3 = 0x2AF2B4, still below 2^24, so the mask removes nothing yet.
  EXPECT_EQ(random.next_random(), static_cast<Real>(0x2AF2B4) / 16777216.0f);
  EXPECT_EQ(random.random_state(), 0x2AF2B4u);
  EXPECT_FLOAT_EQ(static_cast<Real>(0x2AF2B4) / 16777216.0f, 0.1677659f);

  // Starts at 1 because one number is already drawn, making 1500 in all.
  for (int i = 1; i < 1500; ++i) random.next_random();  // the title's star field
  EXPECT_EQ(random.random_state(), 0x266251u);
  random.set_random_seed(30);
  // 30 is 0x1E and fills bits 8 to 23; the low byte 0x51 survives from 0x266251.
  EXPECT_EQ(random.random_state(), 0x001E51u);
  const Real value = random.next_random();
  EXPECT_EQ(random.random_state(), 0x1AC7D0u);
  EXPECT_FLOAT_EQ(value, 0.1046114f);
}

TEST(RandomGenerator, SeedTakesSixteenBitsAndKeepsTheLowByte) {
  RandomGenerator random;
  random.set_random_seed(-1);
  EXPECT_EQ(random.random_state(), 0xFFFF05u);
  random.set_random_seed(59.5f);  // rounded to 60
  EXPECT_EQ(random.random_state(), 0x003C05u);
  EXPECT_THROW(random.set_random_seed(40000), FatalError);
  for (int i = 0; i < 10000; ++i) {
    const Real value = random.next_random();
    ASSERT_GE(value, 0.0f);
    ASSERT_LT(value, 1.0f);
  }
}

}  // namespace
}  // namespace copydrill
