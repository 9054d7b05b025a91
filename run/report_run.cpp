// The report of the learner's history, printed instead of a run.
#include <unistd.h>

#include <iostream>
#include <sstream>

#include "history/report/print_report.h"
#include "run/modes.h"
#include "run/run_history.h"
#include "run/tell.h"

namespace run {

int run_report(const std::string& name, const RunOptions& options) {
  if (options.report_since && !history::is_report_date(*options.report_since)) {
    return refuse_command_line(
        name, "--since takes a date YYYY-MM-DD, not '" + *options.report_since + "'");
  }
  const std::filesystem::path path = history_path_or_tell(name, options);
  if (path.empty()) return 1;
  history::ReportOptions report;
  report.since = options.report_since;
  report.last = options.report_last;
  report.format = options.report_format == "csv"    ? history::ReportFormat::csv
                  : options.report_format == "json" ? history::ReportFormat::json
                                                    : history::ReportFormat::text;
  report.detail = options.report_detail;
  report.terminal = isatty(STDOUT_FILENO) != 0;
  // Whole before it is written, so that a failure to write it is told as --help's is.
  std::ostringstream text;
  const int status = history::print_report(name, path, report, text, std::cerr);
  if (status != 0) return status;
  return print(name, text.str());
}

}  // namespace run
