#pragma once

#include <string>
#include <vector>

#include "history/report/report_options.h"
#include "history/sqlite.h"

namespace history {

struct TrainerMinutes {
  double learn_minutes = 0;
  double practice_minutes = 0;
  int sent = 0;   // practice characters
  int typed = 0;  // learn-mode characters
};

// Time at one group (1 to 8, with or without the groups before it) and speed.
struct TrainerSettingFigures {
  int group = 0;
  bool previous_groups = false;
  int wpm_rate = 0;
  int char_rate = 0;
  TrainerMinutes minutes;
};

struct TrainerDayFigures {
  std::string day;  // YYYY-MM-DD, local time, of the stretch's start
  TrainerMinutes minutes;
};

struct TrainerReport {
  int sessions = 0;
  TrainerMinutes total;
  std::vector<TrainerSettingFigures> settings;  // by group, then speed
  std::vector<TrainerDayFigures> days;
};

TrainerReport load_trainer_report(sql::Connection& connection, const ReportOptions& options);

}  // namespace history
