#include "history/report/send_report.h"

#include <cstdint>
#include <map>

#include "history/report/session_choice.h"

namespace history {
namespace {

// A character sent as read from its rows, with what its line and round tell of it.
struct SentRow {
  std::int64_t round_id = 0;
  double wpm = 0;  // chosen for the round
  std::string day;
  CharacterSent sent;
};

// A line begins with a character keyed with no space before it; one not read at all (no
// marks) goes with the line it was asked in.
bool begins_line(const CharacterSent& sent) {
  return !sent.marks_ms.empty() && sent.space_before_ms <= 0;
}

// Every character sent in the sessions chosen, in order.
std::vector<SentRow> read_rows(sql::Connection& connection, const ReportOptions& options) {
  std::vector<SentRow> rows;
  auto query = chosen_sessions_query(
      connection, "senddrill", options,
      "SELECT c.id, r.id, r.wpm, date(r.started_at, 'localtime'), c.target, c.decoded, c.pattern,"
      " c.space_before_ms, c.word_before, m.mark_ms, m.space_after_ms "
      "FROM sent_characters c JOIN send_rounds r ON r.id = c.round_id"
      " LEFT JOIN sent_marks m ON m.character_id = c.id "
      "WHERE r.session_id IN chosen ORDER BY c.id, m.seq");
  std::optional<std::int64_t> current_id;
  bool usable = false;  // its target is one character, or none
  while (query.step()) {
    const std::int64_t id = query.integer(0);
    if (id != current_id) {
      current_id = id;
      std::optional<std::string> target;
      if (!query.is_null(4)) target = query.text(4);
      usable = !target || (target->size() == 1 && (*target)[0] != 0);
      if (!usable) continue;
      SentRow& row = rows.emplace_back();
      row.round_id = query.integer(1);
      row.wpm = query.real(2);
      row.day = query.text(3);
      if (target) row.sent.target = (*target)[0];
      row.sent.decoded = query.text(5);
      row.sent.pattern = query.text(6);
      if (!query.is_null(7)) row.sent.space_before_ms = query.real(7);
      row.sent.word_before = query.integer(8) != 0;
    }
    if (!usable || query.is_null(9)) continue;
    rows.back().sent.marks_ms.push_back(query.real(9));
    if (!query.is_null(10)) rows.back().sent.spaces_ms.push_back(query.real(10));
  }
  return rows;
}

}  // namespace

SendReport load_send_report(sql::Connection& connection, const ReportOptions& options) {
  SendReport report;
  const SessionCounts counts =
      count_chosen_sessions(connection, "senddrill", options, "send_rounds");
  report.sessions = counts.sessions;
  report.rounds = counts.rounds;

  const std::vector<SentRow> rows = read_rows(connection, options);
  SendRanking ranking;
  std::map<std::string, SendTally> by_day;
  // Line by line: each character's timings in units of the learner's dot on its line.
  std::vector<CharacterSent> line;
  for (std::size_t first = 0; first < rows.size();) {
    std::size_t end = first + 1;
    while (end < rows.size() && rows[end].round_id == rows[first].round_id &&
           !begins_line(rows[end].sent)) {
      ++end;
    }
    line.clear();
    for (std::size_t i = first; i < end; ++i) line.push_back(rows[i].sent);
    const double wpm = rows[first].wpm;
    const double dot_ms = own_dot_ms(line, wpm > 0 ? 1200 / wpm : 0);
    for (std::size_t i = first; i < end; ++i) {
      ranking.add(rows[i].sent, dot_ms);
      by_day[rows[i].day].add(rows[i].sent, dot_ms);
    }
    first = end;
  }

  report.total = ranking.total();
  report.characters = ranking.worst_first();
  for (const auto& [day, tally] : by_day) report.days.push_back({day, tally.figures()});
  return report;
}

}  // namespace history
