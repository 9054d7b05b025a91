#pragma once

#include <string>
#include <vector>

#include "history/course/course.h"
#include "history/sqlite.h"

namespace history {

// Where the learner stands in the course today, as copydrill --course would go on with it.
struct CoursePlace {
  bool started = false;    // false: the history holds no course, and the rest is empty
  std::string introduced;  // the characters in the course, in the order they came in
  // The next one and how close it is: the answers counted toward it, those right at the first
  // try, their median recognition after the sound, the characters that hold it back.
  course::Course::Progress next;
  std::string due;  // the characters due by the end of today, the longest overdue first
};

// What the next character waits for, none once it comes in with the next round: "answers"
// (fewer than course::kWindow counted), "accuracy" (fewer than course::kWindowGood right at the
// first try), "slow" (their median recognition after the sound over the allowance), "held back"
// (a character behind).
std::vector<const char*> waits_for(const course::Course::Progress& next);

// The course's place from the whole record (the report's choice of sessions does not change
// it), on the system's clock. The one place the report learns of the course.
CoursePlace course_place(sql::Connection& connection);

}  // namespace history
