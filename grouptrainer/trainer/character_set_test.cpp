#include "grouptrainer/trainer/character_set.h"

#include <gtest/gtest.h>

#include <set>

namespace grouptrainer {
namespace {

TEST(CharacterSet, LookupsOfTheTable) {
  EXPECT_EQ(index_of_char('W'), 39);
  EXPECT_EQ(patterns[39], ".--");
  EXPECT_EQ(index_of_char(','), 10);
  EXPECT_EQ(index_of_char('/'), NO_CHAR);
  EXPECT_EQ(index_of_char('.'), 0);
  EXPECT_EQ(patterns[0], ".-.-.-");
  EXPECT_EQ(index_of_char('-'), 35);
  EXPECT_EQ(patterns[35], "-...-");
  EXPECT_EQ(index_of_char('?'), 5);
  EXPECT_EQ(patterns[5], "..--..");
}

TEST(CharacterSet, TheSevenCodesOutsideTheSetHaveNoIndex) {
  std::set<int> missing;
  for (int code = kCharIndexFirst; code <= kCharIndexLast; ++code) {
    if (char_index[static_cast<std::size_t>(code - kCharIndexFirst)] == NO_CHAR) {
      missing.insert(code);
    }
  }
  EXPECT_EQ(missing, (std::set<int>{47, 58, 59, 60, 61, 62, 64}));
  EXPECT_EQ(char_index.size(), 47u);
  for (const int code : {0, 43, 91, 97, 119, 255}) {
    EXPECT_EQ(index_of_char(static_cast<std::uint8_t>(code)), NO_CHAR);
  }
}

TEST(CharacterSet, EveryCharacterLooksUpToItsOwnIndex) {
  for (std::size_t i = 0; i < CHARSET.size(); ++i) {
    EXPECT_EQ(index_of_char(static_cast<std::uint8_t>(CHARSET[i])), static_cast<int>(i));
  }
}

TEST(CharacterSet, PatternsAreDistinctDotsAndDashesOfOneToSix) {
  std::set<std::string_view> seen;
  for (const std::string_view pattern : patterns) {
    EXPECT_GE(pattern.size(), 1u);
    EXPECT_LE(pattern.size(), 6u);
    EXPECT_EQ(pattern.find_first_not_of(".-"), std::string_view::npos) << pattern;
    seen.insert(pattern);
  }
  EXPECT_EQ(seen.size(), patterns.size());
}

}  // namespace
}  // namespace grouptrainer
