#pragma once

#include <ostream>

#include "history/report/copydrill_report.h"
#include "history/report/report_options.h"
#include "history/report/send_report.h"
#include "history/report/trainer_report.h"

namespace history {

// Text (plain, or for a terminal with colours and a chart), CSV or JSON. The CSV and JSON
// columns are listed in the README.
void write_report(std::ostream& out, const CopydrillReport& report, const ReportOptions& options);
void write_report(std::ostream& out, const TrainerReport& report, const ReportOptions& options);
void write_report(std::ostream& out, const SendReport& report, const ReportOptions& options);

// A horizontal bar of `cells` character cells for `fraction` (0 to 1) in eighths of a block.
std::string bar(double fraction, int cells);

}  // namespace history
