/*
 * Turns the stored copydrill answers into figures for the whole selection, for each character and
 * for each local day. The rounds are read first, into a map from round id to day slot and speed,
 * so that an answer read later finds both without another query. One pass over the answers feeds
 * three sets of running sums, which become figures only after the last row, since a percentile
 * needs all its values.
 */
#include "history/report/copydrill_report.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <unordered_map>

#include "history/report/reaction_stats.h"
#include "history/report/session_choice.h"

namespace history {
namespace {

// Sums of a set of answers while the rows are read.
struct Tally {
  AnswerFigures figures;
  double wpm_sum = 0;
  // Kept one by one, because a percentile can't be taken from a running sum.
  std::vector<std::int32_t> passes;

  void add(double wpm, bool first_good, int repeats, bool skipped,
           std::optional<std::int32_t> good_passes) {
    ++figures.answered;
    if (first_good) ++figures.first_try_good;
    figures.repeats += repeats;
    if (skipped) ++figures.skips;
    wpm_sum += wpm;
    // An answer without passes still counts in the other sums, so the percentiles may rest on
    // fewer values than the mean.
    if (good_passes) passes.push_back(*good_passes);
  }

  AnswerFigures done() {
    AnswerFigures result = figures;
    // The mean is weighted by answers, not by rounds: two answers at 20 and one at 26 give 66 / 3
    // = 22. Without answers it stays 0, which avoids a division by zero.
    if (result.answered > 0) result.mean_wpm = wpm_sum / result.answered;
    result.median_seconds = percentile_seconds(passes, 0.5);
    result.p90_seconds = percentile_seconds(passes, 0.9);
    return result;
  }
};

struct RoundFacts {
  std::size_t day = 0;
  double speed = 0;
};

}  // namespace

bool weaker(const CharacterFigures& a, const CharacterFigures& b) {
  const double accuracy_a = a.figures.accuracy();
  const double accuracy_b = b.figures.accuracy();
  if (accuracy_a != accuracy_b) return accuracy_a < accuracy_b;
  const auto& median_a = a.figures.median_seconds;
  const auto& median_b = b.figures.median_seconds;
  // Two empty medians are equal, so past this test at most one is empty and the last comparison
  // has two values to read.
  if (median_a != median_b) {
    if (!median_a) return true;
    if (!median_b) return false;
    return *median_a > *median_b;
  }
  return a.character < b.character;
}

CopydrillReport load_copydrill_report(sql::Connection& connection, const ReportOptions& options) {
  CopydrillReport report;
  const SessionCounts counts = count_chosen_sessions(connection, "copydrill", options, "rounds");
  report.sessions = counts.sessions;
  report.rounds = counts.rounds;

  std::vector<std::string> day_names;
  std::unordered_map<std::int64_t, RoundFacts> rounds;
  {
    auto query = chosen_sessions_query(connection, "copydrill", options,
                                       "SELECT id, date(started_at, 'localtime'), speed "
                                       "FROM rounds WHERE session_id IN chosen ORDER BY id");
    std::map<std::string, std::size_t> day_index;
    while (query.step()) {
      const std::string day = query.text(1);
      // The next free slot is used only if the day is new, and its name is then pushed into that
      // same slot. Rounds on days A, A, B get slots 0, 0, 1.
      auto [at, added] = day_index.emplace(day, day_names.size());
      if (added) day_names.push_back(day);
      rounds[query.integer(0)] = {at->second, query.real(2)};
    }
  }

  std::array<Tally, 256> by_character;
  std::vector<Tally> by_day(day_names.size());
  Tally total;
  // The comparisons come back as 1 or 0. The CASE gives NULL unless the outcome is 'answered', so
  // a skipped character adds no reaction time.
  auto query = chosen_sessions_query(
      connection, "copydrill", options,
      "SELECT c.round_id, c.character, c.first_try = 'good', c.repeats,"
      " c.outcome = 'skipped', CASE WHEN c.outcome = 'answered' THEN c.passes END "
      "FROM characters c JOIN rounds r ON r.id = c.round_id "
      "WHERE r.session_id IN chosen AND c.first_try IS NOT NULL");
  while (query.step()) {
    const auto round = rounds.find(query.integer(0));
    const std::string character = query.text(1);
    if (round == rounds.end() || character.size() != 1) continue;
    const bool first_good = query.integer(2) != 0;
    const int repeats = static_cast<int>(query.integer(3));
    const bool skipped = query.integer(4) != 0;
    std::optional<std::int32_t> passes;
    if (!query.is_null(5)) passes = static_cast<std::int32_t>(query.integer(5));
    const double speed = round->second.speed;
    // The cast keeps the index within 0 to 255 where char is signed and a high byte would be
    // negative.
    by_character[static_cast<unsigned char>(character[0])].add(speed, first_good, repeats, skipped,
                                                               passes);
    by_day[round->second.day].add(speed, first_good, repeats, skipped, passes);
    total.add(speed, first_good, repeats, skipped, passes);
  }

  report.total = total.done();
  for (std::size_t c = 0; c < by_character.size(); ++c) {
    if (by_character[c].figures.answered == 0) continue;
    report.characters.push_back({static_cast<char>(c), by_character[c].done()});
  }
  std::sort(report.characters.begin(), report.characters.end(), weaker);
  for (std::size_t d = 0; d < day_names.size(); ++d) {
    // A day may have rounds but no counted answer; it has a slot but gets no entry.
    if (by_day[d].figures.answered == 0) continue;
    report.days.push_back({day_names[d], by_day[d].done()});
  }
  // Slots follow the round ids, which need not follow the dates. Text as YYYY-MM-DD sorts in date
  // order.
  std::sort(report.days.begin(), report.days.end(),
            [](const DayFigures& a, const DayFigures& b) { return a.day < b.day; });
  return report;
}

}  // namespace history
