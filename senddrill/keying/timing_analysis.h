#pragma once

#include <optional>
#include <string>
#include <vector>

#include "senddrill/keying/fist_decoder.h"

namespace senddrill {

// One character sent, as it was timed: what it was to be and what it was read as, and its
// figures in units of the learner's own dot on its line.
struct CharacterTiming {
  char target = 0;  // 0: none was asked (free sending, or one sent too many)
  char read = 0;
  std::string pattern;
  std::vector<Mark> marks;
  std::optional<double> ratio;          // dash over dot; none without a dash
  std::optional<double> dot;            // its dots, in units; none without a dot
  std::optional<double> element_space;  // inside it, in units; none for one element
  std::optional<double> space_after;    // to the next character, in units; none at a line's end
  bool word_after = false;              // that space was a word space
  double wpm = 0;                       // its own speed, the unit of PARIS over its length
  bool right() const { return target != 0 && target == read; }
};

// A line as sent against what it was to be (blanks between words in both): each character read
// with its target, by the alignment that changes the fewest characters; a character asked for
// but not read at all is kept with `read` 0 and no marks.
std::vector<CharacterTiming> time_line(const LineReading& reading, const std::string& target);

// The mean and the spread (standard deviation) of a figure over a round.
struct Spread {
  double mean = 0;
  double deviation = 0;
  std::size_t count = 0;
};

// A character the learner sent worst, and why ("dahs short, 2.4 units").
struct Weakness {
  char character = 0;
  std::string why;
};

struct RoundFigures {
  std::size_t asked = 0;  // characters to send (all read, in free sending)
  std::size_t right = 0;
  std::size_t wrong = 0;  // read as another, not read, or read with none asked
  Spread ratio, element_space, character_space, word_space, wpm;
  std::vector<Weakness> worst;  // the worst first, at most three
  std::string rating;           // EXCELLENT!, VERY GOOD! or KEEP PRACTICING!
};

// The round's figures over every character timed. With `free_sending` nothing was asked: every
// character read counts, as right.
RoundFigures figure_round(const std::vector<CharacterTiming>& characters, bool free_sending);

}  // namespace senddrill
