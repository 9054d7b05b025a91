#pragma once

// How well characters were sent, from their marks and spaces: what senddrill shows at the end of
// a round and the report shows over the history, reckoned alike.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "history/events.h"

namespace history {

// The mean and spread (standard deviation) of one timing, in units of the learner's own dot on
// the line it was sent in: their rhythm, whatever their speed.
struct Timing {
  int count = 0;
  double mean = 0;
  double spread = 0;
};

// The figures of a set of characters sent (one character's, a round's, one day's).
struct SendFigures {
  int sent = 0;   // with a character asked for
  int right = 0;  // of them, read as asked
  int free = 0;   // with nothing asked (free sending, or one too many)
  Timing dots;
  Timing dahs;
  Timing element_spaces;      // between the marks of a character
  Timing character_spaces;    // before a character, in a word
  Timing word_spaces;         // before a character, read as a word space
  std::optional<double> wpm;  // the learner's own speed over the marks and spaces of its characters

  std::optional<double> accuracy() const;
  std::optional<double> dah_dot_ratio() const;
};

// What is most wrong with a character's timing: "dahs short, 2.4 units"; empty when every
// timing is near its ideal. `score` is how far off it is, 1 at the edge of what passes.
struct TimingFault {
  std::string text;
  double score = 0;
};

TimingFault timing_fault(const SendFigures& figures);

struct SentCharacterFigures {
  char character = 0;
  SendFigures figures;
  // What it was read as when it was asked for and read wrong: the character read, the pattern
  // sent when it was no character, or "" when nothing was read; and how often.
  std::map<std::string, int> read_as;
  TimingFault fault;
  // "1 of 3 right, read as Y twice; dahs short, 2.4 units": empty when sent right and well timed.
  std::string reason() const;
};

// Worst first: lowest accuracy (none counts as right), then the timing furthest off, then the
// character.
bool worse_sent(const SentCharacterFigures& a, const SentCharacterFigures& b);

// The figures of characters sent, summed as they come, each with the learner's dot on its line
// (the decoder's, or own_dot_ms()'s).
class SendTally {
 public:
  void add(const CharacterSent& sent, double dot_ms);
  SendFigures figures() const;

 private:
  class Sum {
   public:
    void add(double units);
    Timing timing() const;

   private:
    int count_ = 0;
    double sum_ = 0;
    double squares_ = 0;
  };

  SendFigures counts_;
  Sum dots_;
  Sum dahs_;
  Sum element_spaces_;
  Sum character_spaces_;
  Sum word_spaces_;
  double ideal_units_ = 0;  // of the characters whose every mark and space is known
  double measured_ms_ = 0;
};

// Every character of a set, by the character asked for (in free sending, the one read), and all
// of them.
class SendRanking {
 public:
  void add(const CharacterSent& sent, double dot_ms);
  std::vector<SentCharacterFigures> worst_first() const;
  SendFigures total() const { return total_.figures(); }

 private:
  struct Entry {
    SendTally tally;
    std::map<std::string, int> read_as;
  };
  std::map<unsigned char, Entry> characters_;
  SendTally total_;
};

// The learner's dot on a line, from its marks as read: their dots' mean, else a third of their
// dahs'; `otherwise` for a line with neither.
double own_dot_ms(const std::vector<CharacterSent>& line, double otherwise);

}  // namespace history
