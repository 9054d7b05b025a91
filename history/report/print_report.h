#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "history/report/report_options.h"

namespace history {

// The report of `program` ("copydrill", "grouptrainer" or "senddrill") from the history at `path`,
// read without writing anything. A learner with nothing recorded gets one friendly line. Returns
// the exit status: 0, or 1 (after one line on `err`) for a file that cannot be read.
int print_report(const std::string& program, const std::filesystem::path& path,
                 const ReportOptions& options, std::ostream& out, std::ostream& err);

}  // namespace history
