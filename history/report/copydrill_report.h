#pragma once

#include <optional>
#include <string>
#include <vector>

#include "history/report/copydrill_summary.h"
#include "history/report/report_options.h"
#include "history/sqlite.h"

namespace history {

// The figures of a set of characters answered (one character's, or one day's). A character
// counts once it has had its first answer (a good key, a wrong key or F10); F9 is no answer.
struct AnswerFigures {
  int answered = 0;
  int first_try_good = 0;
  int repeats = 0;  // F9
  int skips = 0;
  double mean_wpm = 0;                   // of the rounds they were asked in
  std::optional<double> median_seconds;  // from the sound's start to the good answer
  std::optional<double> p90_seconds;
  double accuracy() const { return answered == 0 ? 0 : double(first_try_good) / answered; }
};

struct CharacterFigures {
  char character = 0;
  AnswerFigures figures;
};

struct DayFigures {
  std::string day;  // YYYY-MM-DD, local time
  AnswerFigures figures;
};

struct CopydrillReport {
  int sessions = 0;
  int rounds = 0;
  std::string first_day;  // of the rounds, local time; empty without one
  std::string last_day;
  bool answered = false;  // any character
  CopydrillSummary summary;
  // The tables of every answer, loaded only when asked for.
  bool tables = false;
  AnswerFigures total;
  std::vector<CharacterFigures> characters;  // weakest first
  std::vector<DayFigures> days;              // in order
};

// Weakest first: lowest first-try accuracy, then slowest median (none is slowest), then the
// character.
bool weaker(const CharacterFigures& a, const CharacterFigures& b);

// The summary, and with `tables` the figures of every character and day, which read every
// answer of the sessions chosen.
CopydrillReport load_copydrill_report(sql::Connection& connection, const ReportOptions& options,
                                      bool tables);

}  // namespace history
