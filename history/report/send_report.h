#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "history/report/report_options.h"
#include "history/sqlite.h"

namespace history {

// The mean and spread (standard deviation) of one timing, in units of the speed chosen for the
// round (a dot at W words per minute is 1200 / W ms).
struct Timing {
  int count = 0;
  double mean = 0;
  double spread = 0;
};

// The figures of a set of characters sent (one character's, one day's, or all).
struct SendFigures {
  int sent = 0;   // with a character asked for
  int right = 0;  // of them, read as asked
  int free = 0;   // in free sending (nothing asked), read as this character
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
  // What it was read as when it was asked for and read wrong: the character read, or the
  // pattern sent when it was no character; and how often.
  std::map<std::string, int> read_as;
  TimingFault fault;
  // "1 of 3 right, read as Y twice; dahs short, 2.4 units": empty when sent right and well timed.
  std::string reason() const;
};

struct SendDayFigures {
  std::string day;  // YYYY-MM-DD, local time, of the round's start
  SendFigures figures;
};

struct SendReport {
  int sessions = 0;
  int rounds = 0;
  SendFigures total;
  std::vector<SentCharacterFigures> characters;  // worst first
  std::vector<SendDayFigures> days;              // in order
};

// Worst first: lowest accuracy (none counts as right), then the timing furthest off, then the
// character.
bool worse_sent(const SentCharacterFigures& a, const SentCharacterFigures& b);

SendReport load_send_report(sql::Connection& connection, const ReportOptions& options);

}  // namespace history
