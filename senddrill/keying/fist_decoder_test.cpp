#include "senddrill/keying/fist_decoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "senddrill/keying/morse_table.h"
#include "senddrill/testing/synthetic_fist.h"

namespace senddrill {
namespace {

// The longest common subsequence of two texts: how much of `sent` was read, in order.
std::size_t common(const std::string& a, const std::string& b) {
  std::vector<std::size_t> row(b.size() + 1, 0);
  for (const char x : a) {
    std::size_t diagonal = 0;
    for (std::size_t j = 0; j < b.size(); ++j) {
      const std::size_t above = row[j + 1];
      row[j + 1] = x == b[j] ? diagonal + 1 : std::max(row[j + 1], row[j]);
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::string without_blanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

struct Score {
  std::size_t characters = 0;
  std::size_t characters_right = 0;
  std::size_t blanks = 0;
  std::size_t blank_errors = 0;  // word spaces missed or made up
  double character_accuracy() const {
    return static_cast<double>(characters_right) / static_cast<double>(characters);
  }
  double blank_error_rate() const {
    return blanks == 0 ? 0 : static_cast<double>(blank_errors) / static_cast<double>(blanks);
  }
};

void score_line(const std::string& sent, const std::string& read, Score& score) {
  const std::string sent_characters = without_blanks(sent);
  score.characters += sent_characters.size();
  score.characters_right += common(sent_characters, without_blanks(read));
  // Word spaces: after which characters a blank comes, where the characters were read right;
  // else how many more or fewer there are.
  auto blanks_after = [](const std::string& text) {
    std::vector<std::size_t> after;
    std::size_t characters = 0;
    for (const char c : text) {
      if (c == ' ') {
        after.push_back(characters);
      } else {
        ++characters;
      }
    }
    return after;
  };
  const std::vector<std::size_t> sent_blanks = blanks_after(sent);
  const std::vector<std::size_t> read_blanks = blanks_after(read);
  score.blanks += sent_blanks.size();
  if (sent_characters == without_blanks(read)) {
    std::vector<std::size_t> differ;
    std::set_symmetric_difference(sent_blanks.begin(), sent_blanks.end(), read_blanks.begin(),
                                  read_blanks.end(), std::back_inserter(differ));
    score.blank_errors += differ.size();
  } else {
    score.blank_errors += sent_blanks.size() > read_blanks.size()
                              ? sent_blanks.size() - read_blanks.size()
                              : read_blanks.size() - sent_blanks.size();
  }
}

// Sends `lines` with `fist` to a decoder that expects `expected`, line after line with a pause
// between, as the drill's lines go.
Score decode(const Fist& fist, const std::vector<std::string>& lines, const FistTiming& expected,
             std::vector<std::string>* read_lines = nullptr) {
  FistDecoder decoder(expected);
  Score score;
  Nanoseconds start = pc::seconds(1);
  std::uint32_t number = 0;
  for (const std::string& line : lines) {
    const std::vector<Mark> marks = key_line(fist, line, start, number++);
    for (const Mark& m : marks) decoder.add(m);
    const std::string read = decoder.finish_line().text();
    if (read_lines) read_lines->push_back(read);
    score_line(line, read, score);
    start = marks.back().end + pc::seconds(3);
  }
  return score;
}

struct Spacing {
  const char* name;
  double element, character, word;
};

// How far apart the kinds of a fist are, at the ends of its jitter: the shortest dash over the
// longest dot, and the same for element and character spaces, character and word spaces. Below
// 1 the kinds overlap; a reading cannot be sure where they come within a quarter of each other.
double margin(const Fist& f) {
  const double low = 1 - f.jitter;
  const double high = 1 + f.jitter;
  return std::min({f.dash_ratio * low / high, f.character_space * low / (f.element_space * high),
                   f.word_space * low / (f.character_space * high)});
}
constexpr double kUnambiguous = 1.25;

// Every fist of the table: 5 to 40 wpm, dashes of 2.5 to 4 dots, jitter up to a quarter of
// every mark and space, spacing from cramped to wide Farnsworth, the speed steady or drifting by
// a fifth within each line. Each sends 200 characters of the 40 in groups of five (32 word
// spaces). Where the kinds are a quarter apart at least, 99 % of the characters are read right,
// at most two word spaces are missed or made up and a thousandth of them over the table; the
// fists whose kinds come closer (cramped with the most jitter) are shown.
TEST(FistDecoder, TheFistsTableIsReadWhereItsSpacingIsUnambiguous) {
  const Spacing spacings[] = {
      {"cramped", 1, 2, 5},
      {"standard", 1, 3, 7},
      {"farnsworth", 1, 6, 14},
      {"wide", 1, 12, 28},
  };
  const double speeds[] = {5, 10, 15, 20, 25, 30, 40};
  const double ratios[] = {2.5, 3, 4};
  const double jitters[] = {0, 0.1, 0.25};
  const double drifts[] = {0, 0.2};
  const std::vector<std::string> lines = random_lines(std::string(kTeachingOrder), 8, 5, 20260101);
  Score clear;
  Score close;
  std::size_t close_fists = 0;
  std::uint32_t seed = 1;
  for (const Spacing& spacing : spacings) {
    for (const double wpm : speeds) {
      for (const double ratio : ratios) {
        for (const double jitter : jitters) {
          for (const double drift : drifts) {
            const Fist fist{wpm,          ratio, jitter, spacing.element, spacing.character,
                            spacing.word, drift, seed++};
            const Score score = decode(fist, lines, FistTiming::standard(wpm));
            const bool unambiguous = margin(fist) >= kUnambiguous;
            Score& sum = unambiguous ? clear : close;
            sum.characters += score.characters;
            sum.characters_right += score.characters_right;
            sum.blanks += score.blanks;
            sum.blank_errors += score.blank_errors;
            if (!unambiguous) {
              ++close_fists;
              continue;
            }
            EXPECT_GE(score.character_accuracy(), 0.99)
                << spacing.name << " " << wpm << " wpm, dashes " << ratio << ", jitter " << jitter
                << ", drift " << drift;
            EXPECT_LE(score.blank_errors, 2u)
                << spacing.name << " " << wpm << " wpm, dashes " << ratio << ", jitter " << jitter
                << ", drift " << drift << ": word spaces";
          }
        }
      }
    }
  }
  EXPECT_LE(clear.blank_error_rate(), 0.001);
  std::printf(
      "fists a quarter apart: %.3f %% of %zu characters right, %.3f %% of %zu word "
      "spaces wrong\n",
      100 * clear.character_accuracy(), clear.characters, 100 * clear.blank_error_rate(),
      clear.blanks);
  std::printf(
      "%zu fists closer (cramped, jitter 0.25): %.2f %% of characters right, %.2f %% of "
      "word spaces wrong\n",
      close_fists, 100 * close.character_accuracy(), 100 * close.blank_error_rate());
}

// Where the kinds overlap (some dash is shorter than some dot, or the like), no reading can be
// sure; these are shown, not held to the mark.
TEST(FistDecoder, WhereTheSpacingIsAmbiguousTheTableShowsHowMuchIsRead) {
  struct Case {
    const char* what;
    Fist fist;
  };
  const Case cases[] = {
      {"dashes of 2 dots, jitter 0.3", {20, 2, 0.3, 1, 3, 7, 0, 11}},
      {"character spaces of 1.5, jitter 0.25", {20, 3, 0.25, 1, 1.5, 5, 0, 12}},
      {"word spaces of 4 after 3, jitter 0.25", {20, 3, 0.25, 1, 3, 4, 0, 13}},
      {"element spaces of 2, jitter 0.25", {20, 3, 0.25, 2, 3, 7, 0, 14}},
  };
  const std::vector<std::string> lines = random_lines(std::string(kTeachingOrder), 8, 5, 7);
  for (const Case& c : cases) {
    const Score score = decode(c.fist, lines, FistTiming::standard(c.fist.wpm));
    std::printf("ambiguous: %-40s %5.1f %% of characters, %5.1f %% of word spaces wrong\n", c.what,
                100 * score.character_accuracy(), 100 * score.blank_error_rate());
    EXPECT_GT(score.characters_right, 0u) << c.what;
  }
}

// A learner who chose 20 wpm but sends at 8, or at 35: the first line is read as well as the
// rest, from their own marks.
TEST(FistDecoder, ALearnerAtAnotherSpeedThanChosenIsReadFromTheFirstCharacter) {
  const std::vector<std::string> lines = random_lines(std::string(kTeachingOrder), 3, 5, 99);
  for (const double wpm : {6.0, 8.0, 12.0, 35.0}) {
    const Fist fist{wpm, 3, 0.1, 1, 3, 7, 0, 5};
    std::vector<std::string> read;
    const Score score = decode(fist, lines, FistTiming::standard(20), &read);
    EXPECT_EQ(read.front(), lines.front()) << wpm << " wpm";
    EXPECT_GE(score.character_accuracy(), 0.99) << wpm << " wpm";
  }
}

// As the marks come: a character is complete only once the key has stayed up for a character
// space, and its deadline says when that is; a mark still to come keeps it open.
TEST(FistDecoder, ACharacterIsCompleteOnceTheKeyHasBeenUpForACharacterSpace) {
  FistDecoder decoder(FistTiming::standard(20));
  EXPECT_EQ(decoder.character_deadline(), pc::kForever);
  const std::vector<Mark> marks = key_line({20, 3, 0, 1, 3, 7, 0, 1}, "AN", 0, 0);
  decoder.add(marks[0]);
  decoder.add(marks[1]);
  const Nanoseconds deadline = decoder.character_deadline();
  EXPECT_GT(deadline, marks[1].end + pc::milliseconds(60));   // past an element space
  EXPECT_LT(deadline, marks[1].end + pc::milliseconds(180));  // before a character space
  LineReading reading = decoder.read(deadline - 1);
  ASSERT_EQ(reading.characters.size(), 1u);
  EXPECT_FALSE(reading.characters[0].complete);
  EXPECT_EQ(reading.characters[0].character, 'A');
  EXPECT_TRUE(decoder.read(deadline).characters[0].complete);
  decoder.add(marks[2]);
  decoder.add(marks[3]);
  reading = decoder.read(marks[3].end);
  EXPECT_EQ(reading.text(), "AN");
  EXPECT_TRUE(reading.characters[0].complete);
  EXPECT_FALSE(reading.characters[1].complete);
  EXPECT_EQ(reading.characters[1].space_before, marks[2].start - marks[1].end);
  EXPECT_GT(decoder.word_deadline(), decoder.character_deadline());
  const LineReading whole = decoder.finish_line();
  EXPECT_EQ(whole.text(), "AN");
  EXPECT_TRUE(whole.characters[1].complete);
  EXPECT_TRUE(decoder.line_empty());
  EXPECT_NEAR(decoder.expected().dot, 60e6, 1e6);
}

TEST(MorseTable, PatternsAndCharacters) {
  EXPECT_EQ(character_of(".-"), 'A');
  EXPECT_EQ(character_of("-...-"), '-');
  EXPECT_EQ(character_of("-....-"), '-');
  EXPECT_EQ(character_of("-..-."), '/');
  EXPECT_EQ(character_of("......."), kUnknownCharacter);
  EXPECT_EQ(pattern_of('q'), "--.-");
  EXPECT_EQ(pattern_of('/'), "");
  EXPECT_EQ(characters_up_to_group(2), ".EJIQ?TYAZ");
  for (std::size_t i = 0; i < kTeachingOrder.size(); ++i) {
    EXPECT_EQ(character_of(kTeachingPatterns[i]), kTeachingOrder[i]);
  }
}

}  // namespace
}  // namespace senddrill
