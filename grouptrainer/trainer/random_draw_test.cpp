/*
 * Checks the random draw in two ways: index_for_fraction gets hand-picked fractions at the edges
 * of its range, and RandomDraw is seeded with fixed numbers and sampled many times. Because the
 * seeds are fixed, the sampled results repeat from run to run. Collecting draws in a set shows
 * both that no index falls outside the range and that none inside it is missed.
 */
#include "grouptrainer/trainer/random_draw.h"

#include <gtest/gtest.h>

#include <set>

#include "grouptrainer/trainer/character_set.h"

namespace grouptrainer {
namespace {

constexpr double kLargestFraction = 0x1.fffffffffffffp-1;  // the largest double below 1

std::set<int> drawn(std::int16_t group, bool previous_groups, int draws) {
  RandomDraw random;
  random.seed_random(17);
  std::set<int> seen;
  // The number of draws must be far larger than the range, or an index could be missing by chance.
  for (int i = 0; i < draws; ++i) seen.insert(random.draw_index(group, previous_groups));
  return seen;
}

std::set<int> range(int first, int last) {
  std::set<int> all;
  for (int i = first; i <= last; ++i) all.insert(i);
  return all;
}

TEST(RandomDraw, EachGroupAloneGivesItsFiveCharacters) {
  for (std::int16_t group = 0; group < kGroupCount; ++group) {
    EXPECT_EQ(drawn(group, false, 500), range(5 * group, 5 * group + 4)) << group;
  }
}

TEST(RandomDraw, WithPreviousGroupsEveryCharacterUpToTheGroup) {
  for (std::int16_t group = 0; group < kGroupCount; ++group) {
    EXPECT_EQ(drawn(group, true, 4000), range(0, 5 * group + 4)) << group;
  }
  // For group 0 both settings select the indexes 0 to 4, so the same seed must give the same set.
  EXPECT_EQ(drawn(0, true, 500), drawn(0, false, 500));  // the first group either way
  EXPECT_EQ(drawn(7, true, 4000).size(), 40u);
}

TEST(RandomDraw, NoFractionLeavesItsRange) {
  for (std::int16_t group = 0; group < kGroupCount; ++group) {
    EXPECT_EQ(index_for_fraction(0.0, group, false), 5 * group);
    EXPECT_EQ(index_for_fraction(kLargestFraction, group, false), 5 * group + 4);
    EXPECT_EQ(index_for_fraction(0.0, group, true), 0);
    EXPECT_EQ(index_for_fraction(kLargestFraction, group, true), 5 * group + 4);
    // A single group is cut into fifths: 5 * 0.1999 truncates to 0, while 5 * 0.2 reaches 1.
    EXPECT_EQ(index_for_fraction(0.1999, group, false), 5 * group);
    EXPECT_EQ(index_for_fraction(0.2, group, false), 5 * group + 1);
  }
}

TEST(RandomDraw, DrawsAreUniform) {
  RandomDraw random;
  random.seed_random(3);
  int counts[40] = {};
  constexpr int kDraws = 400000;
  for (int i = 0; i < kDraws; ++i) ++counts[random.draw_index(7, true)];
  for (const int count : counts) EXPECT_NEAR(count, kDraws / 40, 400);  // over 6 sigma
}

TEST(RandomDraw, TheSameSeedGivesTheSameStreamEverywhere) {
  RandomDraw a;
  RandomDraw b;
  a.seed_random(42);
  b.seed_random(42);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(a.random_fraction(), b.random_fraction());

  // The stream is fixed to the bit, not just within one build.
  RandomDraw fixed;
  fixed.seed_random(0);
  // The expected value is the generator's full 64-bit output, reduced to its top 53 bits just as
  // random_fraction does.
  EXPECT_EQ(fixed.random_fraction(), static_cast<double>(0xE220A8397B1DCDAFu >> 11) * 0x1.0p-53);

  RandomDraw other;
  other.seed_random(43);
  // Seeding rewinds the stream, so the first fraction of seed 42 is compared with the first of
  // seed 43.
  a.seed_random(42);
  EXPECT_NE(a.random_fraction(), other.random_fraction());
}

TEST(RandomDraw, FractionsLieInTheUnitInterval) {
  RandomDraw random;
  random.seed_random(59);
  for (int i = 0; i < 10000; ++i) {
    const double r = random.random_fraction();
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, 1.0);
  }
}

}  // namespace
}  // namespace grouptrainer
