#include "history/report/send_report.h"

#include <cstdint>
#include <map>
#include <optional>

#include "history/report/session_choice.h"

namespace history {

SendReport load_send_report(sql::Connection& connection, const ReportOptions& options) {
  SendReport report;
  const SessionCounts counts =
      count_chosen_sessions(connection, "senddrill", options, "send_rounds");
  report.sessions = counts.sessions;
  report.rounds = counts.rounds;

  SendRanking ranking;
  std::map<std::string, SendTally> by_day;
  // One character sent as its rows are read: the character's, then each of its marks.
  CharacterSent current;
  double wpm = 0;
  std::string day;
  std::optional<std::int64_t> current_id;
  bool usable = false;  // its target is one character or none
  auto finish = [&] {
    if (!current_id || !usable) return;
    ranking.add(current, wpm);
    by_day[day].add(current, wpm);
  };
  auto query = chosen_sessions_query(
      connection, "senddrill", options,
      "SELECT c.id, r.wpm, date(r.started_at, 'localtime'), c.target, c.decoded, c.pattern,"
      " c.space_before_ms, c.word_before, m.mark_ms, m.space_after_ms "
      "FROM sent_characters c JOIN send_rounds r ON r.id = c.round_id"
      " LEFT JOIN sent_marks m ON m.character_id = c.id "
      "WHERE r.session_id IN chosen ORDER BY c.id, m.seq");
  while (query.step()) {
    const std::int64_t id = query.integer(0);
    if (id != current_id) {
      finish();
      current_id = id;
      current = CharacterSent{};
      wpm = query.real(1);
      day = query.text(2);
      usable = true;
      if (!query.is_null(3)) {
        const std::string target = query.text(3);
        usable = target.size() == 1 && target[0] != 0;
        if (usable) current.target = target[0];
      }
      current.decoded = query.text(4);
      current.pattern = query.text(5);
      if (!query.is_null(6)) current.space_before_ms = query.real(6);
      current.word_before = query.integer(7) != 0;
    }
    if (query.is_null(8)) continue;
    current.marks_ms.push_back(query.real(8));
    if (!query.is_null(9)) current.spaces_ms.push_back(query.real(9));
  }
  finish();

  report.total = ranking.total();
  report.characters = ranking.worst_first();
  for (const auto& [name, tally] : by_day) report.days.push_back({name, tally.figures()});
  return report;
}

}  // namespace history
