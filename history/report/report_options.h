#pragma once

#include <optional>
#include <string>

namespace history {

enum class ReportFormat { text, csv, json };

// Which sessions a report covers and how it is printed.
struct ReportOptions {
  std::optional<std::string> since;  // YYYY-MM-DD, local time: sessions begun on or after it
  std::optional<int> last;           // the last N sessions (of those since `since`)
  ReportFormat format = ReportFormat::text;
  bool detail = false;    // text: the full tables after the summary (CSV and JSON have them all)
  bool terminal = false;  // text for a terminal: colours and a chart
  std::string place;      // what its lines call the history; empty: the file's name
};

// True for a real calendar date written YYYY-MM-DD.
bool is_report_date(const std::string& text);

}  // namespace history
