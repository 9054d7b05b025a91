#include "history/report/course_place.h"

namespace history {

// No history holds a course yet.
CoursePlace course_place(sql::Connection&, const ReportOptions&) {
  return {};
}

}  // namespace history
