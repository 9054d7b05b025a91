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

}  // namespace senddrill
