/*
 * Puts the choice of sessions in front of a report's own SQL, so that its counts and its rows
 * cover the same sessions. The table's name is joined into the text, as SQL cannot bind one.
 */
#include "history/report/session_choice.h"

namespace history {

sql::Statement chosen_sessions_query(sql::Connection& connection, const std::string& program,
                                     const ReportOptions& options, const std::string& body) {
  // The newest sessions by id, after the date filter; a NULL ?2 turns that filter off.
  sql::Statement statement = connection.prepare(
      "WITH chosen (id) AS (SELECT id FROM sessions WHERE program = ?1"
      " AND (?2 IS NULL OR date(started_at, 'localtime') >= ?2)"
      " ORDER BY id DESC LIMIT ?3) " +
      body);
  statement.bind(1, program);
  statement.bind(2, options.since);
  // SQLite takes a negative LIMIT as no limit.
  statement.bind(3, static_cast<std::int64_t>(options.last.value_or(-1)));
  return statement;
}

SessionCounts count_chosen_sessions(sql::Connection& connection, const std::string& program,
                                    const ReportOptions& options, const std::string& rounds_table) {
  auto counts =
      chosen_sessions_query(connection, program, options,
                            "SELECT (SELECT count(*) FROM chosen), (SELECT count(*) FROM " +
                                rounds_table + " WHERE session_id IN chosen)");
  if (!counts.step()) return {};
  return {static_cast<int>(counts.integer(0)), static_cast<int>(counts.integer(1))};
}

}  // namespace history
