#pragma once

#include <optional>
#include <string>

#include "history/report/report_options.h"
#include "history/sqlite.h"

namespace history {

// Where the learner stands in the course, as the summary shows it.
struct CoursePlace {
  bool started = false;      // false: the history holds no course, and the rest is empty
  std::string introduced;    // the characters introduced, in their order
  std::optional<char> next;  // the one to be introduced next
  double next_progress = 0;  // how close it is, 0 to 1
  std::string due;           // the characters due today
};

// The course's place for the report's sessions. The one place the report learns of the course.
CoursePlace course_place(sql::Connection& connection, const ReportOptions& options);

}  // namespace history
