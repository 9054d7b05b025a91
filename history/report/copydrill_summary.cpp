/*
 * Builds the summary of recent practice: the characters to work on, the pairs mixed up, a calendar
 * of activity and the place in the course. The windows are counted back from the last day
 * practised, and rows carry a day number from a start day bound into the query. A first query
 * fills the calendar counts and the weights per character. The second, on wrong keys, must come
 * after it, since it accepts only keys for characters the first one found in the rank's weeks.
 */
#include "history/report/copydrill_summary.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

#include "history/report/session_choice.h"

namespace history {
namespace {

using std::chrono::days;
using std::chrono::sys_days;

constexpr double kFairAccuracy = 0.9;
constexpr double kSlowAgainstYours = 1.25;

// Expects YYYY-MM-DD. Text too short for the offsets, or without digits at them, makes substr or
// stoi throw.
sys_days day_of(const std::string& text) {
  return sys_days(std::chrono::year_month_day(
      std::chrono::year(std::stoi(text.substr(0, 4))),
      std::chrono::month(static_cast<unsigned>(std::stoi(text.substr(5, 2)))),
      std::chrono::day(static_cast<unsigned>(std::stoi(text.substr(8, 2))))));
}

std::string text_of(sys_days day) {
  const std::chrono::year_month_day date(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// An answer `days_back` days before the last day practised.
double weight_of(int days_back) {
  // The integer division steps by whole weeks: 0 to 6 days back weigh 1, 7 to 13 weigh 0.5, and 27
  // weigh 0.125.
  return std::ldexp(1.0, -(days_back / 7));
}

// The rounds of the sessions chosen begun on local day ?4 or later, each with its day counted
// from that one; `select` follows.
std::string rounds_from(const std::string& select) {
  // Starts with a comma because it adds a table to a WITH list that already holds chosen. Callers
  // must bind ?4 before the first step; it is a local day, turned into UTC to compare with
  // started_at.
  return ", w (id, day_number) AS MATERIALIZED (SELECT id,"
         " CAST(julianday(date(started_at, 'localtime')) - julianday(?4) AS INTEGER) FROM rounds"
         " WHERE session_id IN chosen AND started_at >= datetime(?4, 'utc')) " +
         select;
}

int level_of(int answered, int busiest) {
  if (answered <= 0 || busiest <= 0) return 0;
  // Rounds up, so that a single answer already reaches level 1. With a busiest day of 40, 1 answer
  // gives 43 / 40 = 1, 11 give 83 / 40 = 2, and 40 give 199 / 40 = 4.
  return std::clamp((4 * answered + busiest - 1) / busiest, 1, 4);
}

}  // namespace

std::optional<char> drawn_character(std::string_view text) {
  // The range leaves out the space and control characters, and keeps the result below 128, so
  // callers can index a table of 128 with it.
  if (text.size() != 1 || text[0] < '!' || text[0] > '~') return std::nullopt;
  return text[0];
}

std::vector<WorkOn> rank_work_on(const std::vector<CharacterWeeks>& characters,
                                 std::optional<double> your_median_seconds, std::size_t count) {
  std::vector<WorkOn> ranked;
  for (const CharacterWeeks& c : characters) {
    if (c.answered == 0 || c.weight <= 0) continue;
    WorkOn w;
    w.character = c.character;
    w.answered = c.answered;
    w.first_try_accuracy = c.good_weight / c.weight;
    w.median_seconds = c.reaction.percentile_seconds(0.5);
    // Without both medians the ratio stays empty; the character is then not slow, and speed adds
    // nothing to its need.
    if (w.median_seconds && your_median_seconds && *your_median_seconds > 0) {
      w.against_yours = *w.median_seconds / *your_median_seconds;
    }
    w.confused = c.confused;
    w.inaccurate = w.first_try_accuracy < kFairAccuracy;
    w.slow = w.against_yours && *w.against_yours >= kSlowAgainstYours;
    w.confusing = c.confused > 0;
    if (!w.inaccurate && !w.slow && !w.confusing) continue;
    // Clamped at 0 so that being faster than the learner's median doesn't make up for missed first
    // tries.
    const double slower = w.against_yours ? std::clamp(*w.against_yours - 1, 0.0, 1.0) : 0.0;
    // Accuracy 0.8, a median 1.5 times the learner's and a confused share of 0.1 give 0.2 + 0.25 +
    // 0.05 = 0.5. The share is clamped because one answer can have several wrong keys.
    w.need = (1 - w.first_try_accuracy) + slower / 2 +
             std::clamp(c.confused_weight / c.weight, 0.0, 1.0) / 2;
    ranked.push_back(w);
  }
  std::sort(ranked.begin(), ranked.end(), [](const WorkOn& a, const WorkOn& b) {
    if (a.need != b.need) return a.need > b.need;
    return a.character < b.character;
  });
  if (ranked.size() > count) ranked.resize(count);
  return ranked;
}

CopydrillSummary load_copydrill_summary(sql::Connection& connection, const ReportOptions& options,
                                        const std::string& last_day) {
  CopydrillSummary summary;
  const sys_days last = day_of(last_day);
  // iso_encoding runs from 1 for Monday to 7 for Sunday, so a Monday steps back 0 days and a
  // Sunday 6.
  const sys_days monday = last - days(std::chrono::weekday(last).iso_encoding() - 1);
  const sys_days first = monday - days(7 * (kCalendarWeeks - 1));
  // The last day is itself one of the 28, hence 27 days back.
  const sys_days rank_first = last - days(7 * kRankWeeks - 1);
  summary.from = text_of(rank_first);
  summary.to = last_day;
  // Between 49 and 55, depending on the weekday of the last day; rank_number is 27 less.
  const int last_number = static_cast<int>((last - first).count());
  const int rank_number = static_cast<int>((rank_first - first).count());

  // The characters answered each day, and the rank's weeks character by character.
  std::vector<int> answered(static_cast<std::size_t>(last_number) + 1);
  std::array<CharacterWeeks, 128> weeks;
  ReactionHistogram yours;
  {
    auto rows =
        chosen_sessions_query(connection, "copydrill", options,
                              rounds_from("SELECT w.day_number, c.character, c.first_try = 'good',"
                                          " CASE WHEN c.outcome = 'answered' THEN c.passes END"
                                          " FROM w JOIN characters c ON c.round_id = w.id"
                                          " WHERE w.day_number >= 0 AND c.first_try IS NOT NULL"));
    rows.bind(4, text_of(first));
    while (rows.step()) {
      const auto number = rows.integer(0);
      const auto character = drawn_character(rows.text(1));
      // Also drops rounds later than the last day, whose number would index past the end of
      // answered.
      if (number < 0 || number > last_number || !character) continue;
      ++answered[static_cast<std::size_t>(number)];
      // The calendar has counted the answer by now; only the rank's weeks go further.
      if (number < rank_number) continue;
      const double weight = weight_of(last_number - static_cast<int>(number));
      CharacterWeeks& c = weeks[static_cast<std::size_t>(*character)];
      c.character = *character;
      ++c.answered;
      c.weight += weight;
      if (rows.integer(2) != 0) c.good_weight += weight;
      if (!rows.is_null(3)) {
        const auto passes = static_cast<std::int32_t>(rows.integer(3));
        c.reaction.add(passes, weight);
        yours.add(passes, weight);
      }
    }
  }

  // The wrong keys of the rank's weeks that were another character drawn in them.
  std::map<std::pair<char, char>, int> confused;
  {
    auto keys = chosen_sessions_query(
        connection, "copydrill", options,
        rounds_from("SELECT w.day_number, c.character, k.code"
                    " FROM w JOIN characters c ON c.round_id = w.id"
                    " JOIN keys k ON k.character_id = c.id"
                    " WHERE w.day_number >= 0 AND c.wrong_count > 0 AND k.judgement = 'wrong'"));
    // Days count from the rank's first day here, not the calendar's, so the last day is number 27
    // and the weights match those of the first query.
    keys.bind(4, summary.from);
    const int rank_last = last_number - rank_number;
    while (keys.step()) {
      const auto number = keys.integer(0);
      const auto heard = drawn_character(keys.text(1));
      auto code = keys.integer(2);
      if (code >= 'a' && code <= 'z') code -= 'a' - 'A';  // letters are answered in either case
      if (number < 0 || number > rank_last || !heard || code <= 0 || code >= 128) continue;
      const auto typed = static_cast<char>(code);
      // After the change of case an equal key is no confusion, and a key for a character not
      // answered in these weeks is left out.
      if (typed == *heard || weeks[static_cast<std::size_t>(code)].answered == 0) continue;
      ++confused[{*heard, typed}];
      CharacterWeeks& c = weeks[static_cast<std::size_t>(*heard)];
      ++c.confused;
      c.confused_weight += weight_of(rank_last - static_cast<int>(number));
    }
  }
  for (const auto& [pair, times] : confused) {
    summary.confusions.push_back({pair.first, pair.second, times});
  }
  // Stable, so that pairs with equal counts keep the map's order, by heard and then typed.
  std::stable_sort(summary.confusions.begin(), summary.confusions.end(),
                   [](const Confusion& a, const Confusion& b) { return a.times > b.times; });

  summary.your_median_seconds = yours.percentile_seconds(0.5);
  std::vector<CharacterWeeks> drawn;
  for (CharacterWeeks& c : weeks) {
    if (c.answered > 0) drawn.push_back(std::move(c));
  }
  summary.work_on = rank_work_on(drawn, summary.your_median_seconds, kWorkOnCount);

  summary.busiest = *std::max_element(answered.begin(), answered.end());
  // Needs a loop of its own, since a level depends on the busiest day, known only after all rows
  // are read. Days without answers are listed too, with level 0.
  for (int n = 0; n <= last_number; ++n) {
    const int count = answered[static_cast<std::size_t>(n)];
    summary.calendar.push_back({text_of(first + days(n)), count, level_of(count, summary.busiest)});
  }
  summary.course = course_place(connection);
  return summary;
}

}  // namespace history
