#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/report/course_place.h"
#include "history/report/reaction_stats.h"
#include "history/report/report_options.h"
#include "history/sqlite.h"

namespace history {

// The summary looks back from the last day practised: the rank and the confusions over the
// last four weeks (28 days), the calendar over the last eight (from a Monday).
inline constexpr int kRankWeeks = 4;
inline constexpr int kCalendarWeeks = 8;
inline constexpr std::size_t kWorkOnCount = 5;

// A character the drill may have drawn, as the report shows it: one printable ASCII character.
// Anything else in the file (a damaged one's) is left out.
std::optional<char> drawn_character(std::string_view text);

// One character's answers over the weeks the rank looks at. An answer weighs 1 in the last
// seven days, and each week further back half as much as the one after it.
struct CharacterWeeks {
  char character = 0;
  int answered = 0;  // each once
  double weight = 0;
  double good_weight = 0;      // of the answers good at the first try
  ReactionHistogram reaction;  // the good answers' passes, by weight
  int confused = 0;            // wrong keys that were another character drawn
  double confused_weight = 0;
};

// A character that needs work, and why.
struct WorkOn {
  char character = 0;
  int answered = 0;
  double first_try_accuracy = 0;         // by weight
  std::optional<double> median_seconds;  // by weight
  std::optional<double> against_yours;   // the median over the learner's own
  int confused = 0;
  bool inaccurate = false;  // first-try accuracy below 90 %
  bool slow = false;        // median at least 1.25 times the learner's
  bool confusing = false;   // taken for another character at least once
  double need = 0;
};

// The characters with a reason to work on them, those that need it most first (the character
// breaks a tie), at most `count`. The need is the share of first tries missed, plus half of how
// much slower than the learner's own median the character is (up to twice it), plus half of
// the share of its answers that went to another character (up to all).
std::vector<WorkOn> rank_work_on(const std::vector<CharacterWeeks>& characters,
                                 std::optional<double> your_median_seconds, std::size_t count);

// "heard S, typed H": a wrong key whose character (a letter in either case) is itself a
// character drawn in the same weeks.
struct Confusion {
  char heard = 0;
  char typed = 0;
  int times = 0;
};

struct CalendarDay {
  std::string day;  // YYYY-MM-DD, local
  int answered = 0;
  int level = 0;  // 0: nothing answered; 1 to 4: up to a quarter, a half, three quarters, all of
                  // the busiest day's
};

struct CopydrillSummary {
  std::string from;                           // the first day the rank and the confusions look at
  std::string to;                             // the last day practised
  std::optional<double> your_median_seconds;  // of every good answer in those weeks, by weight
  std::vector<WorkOn> work_on;
  std::vector<Confusion> confusions;  // most first
  std::vector<CalendarDay> calendar;  // each day from a Monday to the last day practised
  int busiest = 0;                    // characters answered on the calendar's busiest day
  CoursePlace course;
};

// The summary of the sessions chosen, whose last day practised is `last_day` (local,
// YYYY-MM-DD). Reads only the rows of the calendar's weeks.
CopydrillSummary load_copydrill_summary(sql::Connection& connection, const ReportOptions& options,
                                        const std::string& last_day);

}  // namespace history
