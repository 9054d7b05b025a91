#pragma once

#include <string>
#include <vector>

#include "pc/machine_time.h"

namespace senddrill {

using pc::Nanoseconds;

// The key held down from `start` to `end`, in machine time.
struct Mark {
  Nanoseconds start = 0;
  Nanoseconds end = 0;
  Nanoseconds length() const { return end - start; }
  friend bool operator==(const Mark&, const Mark&) = default;
};

// The learner's timing as their keying shows it, in nanoseconds: what the decoder expects of the
// next line, learnt from the lines before (from the speed chosen, at first).
struct FistTiming {
  double dot = 0;
  double dash = 0;
  double element_space = 0;    // inside a character
  double character_space = 0;  // between the characters of a word

  // The standard timing at `wpm` words per minute: the unit of PARIS, 1200 / wpm ms.
  static FistTiming standard(double wpm);
};

// One character as read from the marks.
struct ReadCharacter {
  std::vector<Mark> marks;
  std::string pattern;  // '.' and '-'
  char character = 0;   // by the table, kUnknownCharacter for a pattern it does not know
  bool word_before = false;
  Nanoseconds space_before = 0;  // from the last mark before it; 0 for the first of its line
  // Whether its last mark is known to be its last: the key has been up for a character space.
  bool complete = true;
};

// A line of keying as read: its characters, and the timing the line showed.
struct LineReading {
  std::vector<ReadCharacter> characters;
  FistTiming timing;
  // The characters, a blank where a word space came.
  std::string text() const;
};

// Reads the learner's keying (straight key or keyer alike) line by line, adapting to their
// speed and spacing as they go: it needs nothing but the marks. Each mark is told a dot or a
// dash by the learner's own marks around it (their two lengths, whatever the ratio between
// them and wherever the speed drifts); each space inside a character or between characters by
// the spaces around it (cramped or stretched); and a word space is one clearly longer than the
// learner's own character spaces nearby. A line is read again as a whole with every mark that
// came, so what came after a character helps to read it as well (the first characters of a
// learner who starts slowly, say); what the line showed is what the next one expects.
class FistDecoder {
 public:
  explicit FistDecoder(const FistTiming& expected) : expected_(expected) {}

  // A mark ended; marks come in time order. The first mark of a line is awaited however long
  // it takes: nothing before it counts.
  void add(const Mark& mark);
  bool line_empty() const { return marks_.empty(); }

  // The line so far, read with the key up (or down again) at `now`: its last character is
  // complete once the key has been up for a character space.
  LineReading read(Nanoseconds now) const;
  // When the last character will be complete if the key stays up; kForever with no mark.
  Nanoseconds character_deadline() const;
  // When a space after the last mark counts as a word space.
  Nanoseconds word_deadline() const;

  // Ends the line: its reading, complete, and its timing expected of the next line.
  LineReading finish_line();
  const FistTiming& expected() const { return expected_; }

 private:
  FistTiming expected_;
  std::vector<Mark> marks_;
};

}  // namespace senddrill
