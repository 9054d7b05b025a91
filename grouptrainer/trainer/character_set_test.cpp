/*
 * Checks the character table from several sides: patterns against a separately written Morse
 * table, the lookup in both directions, and the shape of the patterns. Lookup and patterns share
 * one index, so a character moved in the set without its pattern would fail here.
 */
#include "grouptrainer/trainer/character_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/support/morse_timing.h"

namespace grouptrainer {
namespace {

// The table against the international code as the proof tests key it, written apart from it.
// The hyphen is the one character keyed otherwise: with five elements, the code's "=".
TEST(CharacterSet, EveryPatternIsTheInternationalCodeOfItsCharacter) {
  for (const char character : CHARSET) {
    const std::int16_t index = index_of_char(static_cast<std::uint8_t>(character));
    ASSERT_NE(index, NO_CHAR) << character;
    // The hyphen is looked up as "=", whose five elements are the ones the table gives it.
    const std::string expected = proof::pattern_of(character == '-' ? '=' : character);
    ASSERT_FALSE(expected.empty()) << character;
    EXPECT_EQ(patterns[static_cast<std::size_t>(index)], expected) << character;
  }
}

TEST(CharacterSet, TheSevenCodesOutsideTheSetHaveNoIndex) {
  std::set<int> missing;
  for (int code = kCharIndexFirst; code <= kCharIndexLast; ++code) {
    if (char_index[static_cast<std::size_t>(code - kCharIndexFirst)] == NO_CHAR) {
      missing.insert(code);
    }
  }
  // These are / : ; < = > and @. The other 40 of the 47 codes are the set itself.
  EXPECT_EQ(missing, (std::set<int>{47, 58, 59, 60, 61, 62, 64}));
  EXPECT_EQ(char_index.size(), 47u);
  // 43 and 91 lie just outside the table at either end; 97 and 119 are small letters.
  for (const int code : {0, 43, 91, 97, 119, 255}) {
    EXPECT_EQ(index_of_char(static_cast<std::uint8_t>(code)), NO_CHAR);
  }
}

TEST(CharacterSet, EveryCharacterLooksUpToItsOwnIndex) {
  for (std::size_t i = 0; i < CHARSET.size(); ++i) {
    // A character listed twice would fail, as the lookup gives its first place.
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
  // Equal sizes mean that no two characters share a pattern, since the set drops duplicates.
  EXPECT_EQ(seen.size(), patterns.size());
}

}  // namespace
}  // namespace grouptrainer
