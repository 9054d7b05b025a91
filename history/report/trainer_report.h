#pragma once

#include <optional>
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

// The group with the least practice at the learner's usual speed: the words-per-minute and
// character rates with the most minutes (learn and practice; the slower breaks a tie). Practice
// drawn from the groups up to g as well counts a g-th to each of them (it draws from their 5 g
// characters alike); the lowest group breaks a tie.
struct LeastPractised {
  int group = 0;
  int wpm_rate = 0;
  int char_rate = 0;
  double practice_minutes = 0;
};

struct TrainerReport {
  int sessions = 0;
  TrainerMinutes total;
  // By group, then speed; without the settings only passed through (no character sent or typed
  // and under 3 s in all), which the total still counts.
  std::vector<TrainerSettingFigures> settings;
  std::vector<TrainerDayFigures> days;
  std::optional<LeastPractised> least_practised;  // none without a setting
};

inline constexpr int kTrainerGroups = 8;

std::optional<LeastPractised> least_practised(const std::vector<TrainerSettingFigures>& settings);

TrainerReport load_trainer_report(sql::Connection& connection, const ReportOptions& options);

}  // namespace history
