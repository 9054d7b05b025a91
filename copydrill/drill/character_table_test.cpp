/*
 * Checks the character data, its loading and the random pick against a separately written Morse
 * list. The loading tests read through the console of a DrillRig, so they also cover the order of
 * the built-in data, with the title's vertices first and nothing after the last character. The
 * pick tests count many draws and then check the top of the random range by arithmetic alone.
 */
#include "copydrill/drill/character_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <string>

#include "copydrill/console/base/fatal_error.h"
#include "copydrill/console/numbers/real_conversion.h"
#include "copydrill/testing/drill_test_rig.h"
#include "copydrill/title/title_model.h"

namespace copydrill {
namespace {

// The drawn characters and their patterns, as sent (dots and dashes in order).
const std::map<char, std::string> kMorse = {
    {'!', "--..--"}, {'"', ".-..-."}, {'\'', ".----."}, {'.', ".-.-.-"}, {'/', "-..-."},
    {'0', "-----"},  {'1', ".----"},  {'2', "..---"},   {'3', "...--"},  {'4', "....-"},
    {'5', "....."},  {'6', "-...."},  {'7', "--..."},   {'8', "---.."},  {'9', "----."},
    {';', "-.-.-."}, {'=', "-...-"},  {'?', "..--.."},  {'A', ".-"},     {'B', "-..."},
    {'C', "-.-."},   {'D', "-.."},    {'E', "."},       {'F', "..-."},   {'G', "--."},
    {'H', "...."},   {'I', ".."},     {'J', ".---"},    {'K', "-.-"},    {'L', ".-.."},
    {'M', "--"},     {'N', "-."},     {'O', "---"},     {'P', ".--."},   {'Q', "--.-"},
    {'R', ".-."},    {'S', "..."},    {'T', "-"},       {'U', "..-"},    {'V', "...-"},
    {'W', ".--"},    {'X', "-..-"},   {'Y', "-.--"},    {'Z', "--.."},
};

// Turns the pattern back into dots and dashes, stopping at the count: "01000000" with 2 elements
// gives ".-". Padding zeros are therefore left out and need their own check.
std::string as_sent(const CharacterEntry& entry) {
  std::string sent;
  for (int j = 0; j < static_cast<int>(entry.element_count); ++j) {
    sent += entry.pattern.at(static_cast<std::size_t>(j)) == '1' ? '-' : '.';
  }
  return sent;
}

TEST(CharacterTable, LoadsEveryEntryFromTheDataAfterTheVertexRecords) {
  DrillRig rig;
  rig.load_table();
  int drawn = 0;
  for (int i = 1; i <= kCharacterTableSize; ++i) {
    const CharacterEntry& entry = rig.parts.table.entry(i);
    const char character = character_of_entry(i);
    EXPECT_EQ(entry.pattern.size(), 8u) << character;
    EXPECT_EQ(entry.pattern.find_first_not_of("01"), std::string::npos) << character;
    const auto morse = kMorse.find(character);
    // A character absent from kMorse must have a count of 0, whatever its pattern holds; the comma
    // and the hyphen have dashes in theirs.
    if (morse == kMorse.end()) {
      EXPECT_EQ(entry.element_count, 0) << character;
      continue;
    }
    ++drawn;
    EXPECT_EQ(as_sent(entry), morse->second) << character;
    // The unused positions are dots.
    EXPECT_EQ(entry.pattern.find('1', morse->second.size()), std::string::npos) << character;
  }
  // Guards against a character missing from both the records and kMorse, which the loop would
  // accept.
  EXPECT_EQ(drawn, 44);
  EXPECT_EQ(rig.parts.table.entry(1).pattern, "11001100");
  EXPECT_EQ(rig.parts.table.entry(12).pattern, "11001100");  // the comma: never drawn
  EXPECT_EQ(rig.parts.table.entry(13).pattern, "10001000");
  // These five are all dots and share one pattern, so only the count tells them apart: 5 for "5"
  // down to 1 for "E".
  for (const char c : std::string("5HSIE")) {
    EXPECT_EQ(rig.parts.table.entry(c - kCharacterCodeOffset).pattern, "00000000");
  }
  // The table ends the data.
  Text more;
  // Reading past the last item is fatal, so this fails if a record is ever added behind the table.
  EXPECT_THROW(rig.parts.console.read_data_item(more), FatalError);
}

TEST(CharacterTable, EveryRoundReadsTheVerticesAgainUnchangedAndTheTableAfterThem) {
  DrillRig rig;
  Console& console = rig.parts.console;
  TitleAnimation& title = rig.parts.title;
  title.set_up();  // as the title does
  title.load_vertices([&] {
    Real n = 0;
    console.read_data_item(n);
    return n;
  });
  Text first_field;
  console.read_data_item(first_field);
  EXPECT_EQ(first_field, "11001100");  // the first character record comes next
  const TitleCoordinates loaded = title.coordinates();

  // The first pass starts one item into the character records and the second at the end of the
  // data, so both depend on the rewind.
  for (int round = 0; round < 2; ++round) {
    load_character_table(rig.parts.table, console, title);
    EXPECT_EQ(title.coordinates().base_x, loaded.base_x);
    EXPECT_EQ(title.coordinates().base_y, loaded.base_y);
    EXPECT_EQ(title.coordinates().base_z, loaded.base_z);
    // "Z" is the last record; its count of 4 lands here only if nothing before it was skipped or
    // read twice.
    EXPECT_EQ(rig.parts.table.entry(58).element_count, 4);
  }

  // The model as loaded: flat, on the grid, edges within one letter.
  const TitleCoordinates& sets = title.coordinates();
  // Vertices are numbered from 1, so slot 0 stays at -1 and is never compared.
  std::vector<int> letter(kTitleVertexCount + 1, -1);
  for (int v = 1; v <= kTitleVertexCount; ++v) {
    const auto s = static_cast<std::size_t>(v);
    const float x = sets.base_x[s];
    const float y = sets.base_y[s];
    EXPECT_EQ(sets.base_z[s], 0.0f) << v;
    EXPECT_TRUE(x >= -70 && x <= 70 && y >= -40 && y <= 50) << v;
    // A negative multiple of 10 gives -0.0, which still compares equal to 0.
    EXPECT_EQ(std::fmod(x, 10.0f), 0.0f) << v;
    EXPECT_EQ(std::fmod(y, 10.0f), 0.0f) << v;
    // Letter boxes are 30 units apart, rows 50.
    const int column = (static_cast<int>(x) + 70) / 30;
    // Numbers the boxes 0 to 4 in the upper row and 5 to 9 in the lower. An x of -70 gives column
    // 0, -40 gives 30 / 30 = 1, and 70 gives 140 / 30 = 4.
    letter[static_cast<std::size_t>(v)] = (y >= 10 ? 0 : 5) + column;
  }
  for (const TitleEdge& edge : title_edges) {
    // These are assertions rather than expectations because the numbers index `letter` just below;
    // a bad one must stop the test first.
    ASSERT_TRUE(edge.first >= 1 && edge.first <= kTitleVertexCount);
    ASSERT_TRUE(edge.second >= 1 && edge.second <= kTitleVertexCount);
    EXPECT_EQ(letter[static_cast<std::size_t>(edge.first)],
              letter[static_cast<std::size_t>(edge.second)])
        << edge.first << "-" << edge.second;
  }
}

TEST(PickCharacter, DrawsAllFortyFourAndNothingElse) {
  DrillRig rig;
  rig.load_table();
  std::map<char, int> counts;
  constexpr int kDraws = 44000;
  for (int n = 0; n < kDraws; ++n) {
    ++counts[character_of_entry(pick_character(rig.parts.table, rig.parts.console))];
  }
  std::set<char> drawn;
  for (const auto& [character, count] : counts) drawn.insert(character);
  std::set<char> expected;
  for (const auto& [character, pattern] : kMorse) expected.insert(character);
  // Comparing whole sets catches a character that is never drawn as well as one that should not
  // be.
  EXPECT_EQ(drawn, expected);
  EXPECT_TRUE(drawn.contains('Z'));
  // About 1000 each.
  for (const auto& [character, count] : counts) {
    // 44000 draws over 44 characters average 1000. For independent draws the standard deviation is
    // about 31, so the limits lie more than six deviations away.
    EXPECT_GT(count, 800) << character;
    EXPECT_LT(count, 1200) << character;
  }
}

TEST(PickCharacter, TheLargestRandomNumberStillGivesEntry58) {
  // 1 - 2^-24 times 58 stays below 58 in single precision.
  const Real largest = 1.0f - 1.0f / 16777216.0f;
  // The exact product is about 0.0000035 below 58 and rounds to the nearest float under it, so the
  // integer part is 57. A product rounded up to 58 would give entry 59, past the end of the table.
  EXPECT_EQ(integer_part(largest * static_cast<Real>(kCharacterTableSize)) + 1, 58);
}

}  // namespace
}  // namespace copydrill
