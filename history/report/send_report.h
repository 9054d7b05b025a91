#pragma once

#include <string>
#include <vector>

#include "history/report/report_options.h"
#include "history/send_figures.h"
#include "history/sqlite.h"

namespace history {

struct SendDayFigures {
  std::string day;  // YYYY-MM-DD, local time, of the round's start
  SendFigures figures;
};

struct SendReport {
  int sessions = 0;
  int rounds = 0;
  SendFigures total;
  std::vector<SentCharacterFigures> characters;  // worst first
  std::vector<SendDayFigures> days;              // in order
};

SendReport load_send_report(sql::Connection& connection, const ReportOptions& options);

}  // namespace history
