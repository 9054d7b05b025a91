#pragma once

#include <string>

#include "history/report/report_options.h"
#include "history/sqlite.h"

namespace history {

// A query over the sessions a report covers: `body` follows a common table `chosen (id)` of
// those sessions, whose parameters ?1 to ?3 are bound here.
sql::Statement chosen_sessions_query(sql::Connection& connection, const std::string& program,
                                     const ReportOptions& options, const std::string& body);

struct SessionCounts {
  int sessions = 0;
  int rounds = 0;
};

// The sessions a report covers and their rounds, kept in `rounds_table`.
SessionCounts count_chosen_sessions(sql::Connection& connection, const std::string& program,
                                    const ReportOptions& options, const std::string& rounds_table);

}  // namespace history
