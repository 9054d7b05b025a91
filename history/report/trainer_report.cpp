/*
 * Sums the time and characters of the chosen grouptrainer sessions twice, by setting and by local
 * day, and finds from the settings which group has had the least practice. Both queries end in the
 * same four columns, which are read by position, so the column list and its reader must change
 * together. Settings only passed through count in the total and the days, but are dropped before
 * the least practised group is sought.
 */
#include "history/report/trainer_report.h"

#include <array>
#include <map>
#include <utility>

#include "history/report/session_choice.h"

namespace history {
namespace {

// The columns that follow `keys` in both queries below, read into `minutes`.
constexpr const char* kMinutesColumns =
    " total(CASE WHEN s.mode = 'learn' THEN s.ended_ms - s.started_ms END) / 60000.0,"
    " total(CASE WHEN s.mode = 'practice' THEN s.ended_ms - s.started_ms END) / 60000.0,"
    " total(c.sent), total(c.typed) "
    "FROM trainer_settings s LEFT JOIN (SELECT setting_id, sum(kind = 'sent') AS sent,"
    " sum(kind = 'typed') AS typed FROM trainer_characters GROUP BY setting_id) c"
    " ON c.setting_id = s.id WHERE s.session_id IN chosen ";

// A setting with less time than this and no character was only passed through, as the keys
// that choose the group and the mode at the start do.
constexpr double kPassedThroughMinutes = 0.05;

TrainerMinutes minutes_at(const sql::Statement& row, int first) {
  // SQLite's total() gives a real even for counts, and 0.0 where a setting has no characters,
  // hence the casts.
  return {row.real(first), row.real(first + 1), static_cast<int>(row.real(first + 2)),
          static_cast<int>(row.real(first + 3))};
}

void add(TrainerMinutes& sum, const TrainerMinutes& more) {
  sum.learn_minutes += more.learn_minutes;
  sum.practice_minutes += more.practice_minutes;
  sum.sent += more.sent;
  sum.typed += more.typed;
}

}  // namespace

std::optional<LeastPractised> least_practised(const std::vector<TrainerSettingFigures>& settings) {
  std::map<std::pair<int, int>, double> minutes_at_speed;
  for (const TrainerSettingFigures& s : settings) {
    minutes_at_speed[{s.wpm_rate, s.char_rate}] +=
        s.minutes.learn_minutes + s.minutes.practice_minutes;
  }
  if (minutes_at_speed.empty()) return std::nullopt;
  auto usual = minutes_at_speed.begin();
  for (auto at = minutes_at_speed.begin(); at != minutes_at_speed.end(); ++at) {
    // The map runs from the slowest speed up, and only a strictly larger sum replaces the choice,
    // so of 12 and 20 wpm with 5 minutes each, 12 stays.
    if (at->second > usual->second) usual = at;
  }
  const auto [wpm_rate, char_rate] = usual->first;
  std::array<double, kTrainerGroups + 1> practice{};  // by group, from 1
  for (const TrainerSettingFigures& s : settings) {
    if (s.wpm_rate != wpm_rate || s.char_rate != char_rate) continue;
    if (s.group < 1 || s.group > kTrainerGroups) continue;
    const int first = s.previous_groups ? 1 : s.group;
    for (int g = first; g <= s.group; ++g) {
      // Practice that took in the groups before is split evenly: 6 minutes at group 3 give 2 each
      // to groups 1, 2 and 3. Learning time is not counted here.
      practice[static_cast<std::size_t>(g)] += s.minutes.practice_minutes / (s.group - first + 1);
    }
  }
  LeastPractised least{1, wpm_rate, char_rate, practice[1]};
  for (int g = 2; g <= kTrainerGroups; ++g) {
    // A group without practice at this speed stands at 0; on a tie the lowest group stays.
    if (practice[static_cast<std::size_t>(g)] < least.practice_minutes) {
      least.group = g;
      least.practice_minutes = practice[static_cast<std::size_t>(g)];
    }
  }
  return least;
}

TrainerReport load_trainer_report(sql::Connection& connection, const ReportOptions& options) {
  TrainerReport report;
  {
    auto count =
        chosen_sessions_query(connection, "grouptrainer", options, "SELECT count(*) FROM chosen");
    if (count.step()) report.sessions = static_cast<int>(count.integer(0));
  }
  auto by_setting = chosen_sessions_query(
      connection, "grouptrainer", options,
      std::string("SELECT s.group_number, s.previous_groups, s.wpm_rate, s.char_rate,") +
          kMinutesColumns + "GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4");
  while (by_setting.step()) {
    TrainerSettingFigures figures{
        static_cast<int>(by_setting.integer(0)), by_setting.integer(1) != 0,
        static_cast<int>(by_setting.integer(2)), static_cast<int>(by_setting.integer(3)),
        minutes_at(by_setting, 4)};
    // Added before the check below, so that the total agrees with the days.
    add(report.total, figures.minutes);
    const TrainerMinutes& m = figures.minutes;
    // The limit is 3 s: a setting of 2 s is dropped, unless a character was sent or typed in it.
    if (m.sent + m.typed == 0 && m.learn_minutes + m.practice_minutes < kPassedThroughMinutes) {
      continue;
    }
    report.settings.push_back(figures);
  }
  report.least_practised = least_practised(report.settings);
  // A setting that runs past midnight counts wholly to the local day it started on.
  auto by_day = chosen_sessions_query(connection, "grouptrainer", options,
                                      std::string("SELECT date(s.started_at, 'localtime'),") +
                                          kMinutesColumns + "GROUP BY 1 ORDER BY 1");
  while (by_day.step()) report.days.push_back({by_day.text(0), minutes_at(by_day, 1)});
  return report;
}

}  // namespace history
