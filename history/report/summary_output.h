#pragma once

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "history/report/copydrill_summary.h"
#include "history/report/report_options.h"

namespace history {

// The copydrill summary as text: at most 24 lines of at most 79 columns with the report's first
// line (work on, confusions, the course, the calendar), with colours on a terminal.
void write_summary_text(std::ostream& out, const CopydrillSummary& summary,
                        const ReportOptions& options);

// The summary's CSV columns after the tables' own, and its rows (the tables' columns empty).
inline constexpr const char* kSummaryCsvColumns =
    "rank,why,reaction_vs_yours,confused,typed,times,level,after_sound_s";
inline constexpr std::size_t kSummaryCsvFields = 8;
inline constexpr int kTableCsvColumns = 9;  // kind to mean_wpm
void write_summary_csv(std::ostream& out, const CopydrillSummary& summary);

// The summary's members of the JSON document.
void add_summary_json(nlohmann::json& document, const CopydrillSummary& summary);

// The reasons a character needs work, as the report names them: accuracy, slow, confused; and
// those as one text ("accuracy slow").
std::vector<const char*> reasons(const WorkOn& work_on);
std::string why_text(const WorkOn& work_on);

}  // namespace history
