/*
 * Works out where the learner stands in the course and what the next character still waits for. An
 * older schema or a course not started gives a default place.
 */
#include "history/report/course_place.h"

#include "history/course_loader.h"
#include "history/schema.h"

namespace history {
namespace {

constexpr int kCourseSchema = 3;  // the first to keep a course

// The end of today, local, in Unix milliseconds.
std::int64_t end_of_today_ms(sql::Connection& connection) {
  // 2440587.5 is the Julian day of the Unix epoch, and a day has 86400000 ms.
  return connection.integer_of(
      "SELECT CAST(round((julianday('now', 'localtime', 'start of day', '+1 day', 'utc') - "
      "2440587.5) * 86400000.0) AS INTEGER)");
}

}  // namespace

std::vector<const char*> waits_for(const course::Course::Progress& next) {
  std::vector<const char*> names;
  // Beyond this point several reasons can hold at once.
  if (!next.next || next.ready) return names;
  if (next.answers < course::kWindow) names.push_back("answers");
  if (next.first_try_good < course::kWindowGood) names.push_back("accuracy");
  // Without a median yet, slowness is not a reason.
  if (next.median_late && *next.median_late > course::kAllowancePasses) names.push_back("slow");
  if (!next.behind.empty()) names.push_back("held back");
  return names;
}

CoursePlace course_place(sql::Connection& connection) {
  CoursePlace place;
  // Tested before loading, since an older history holds no course to read.
  if (schema_version(connection) < kCourseSchema) return place;
  const course::Record record = load_course_record(connection);
  if (!record.started) return place;
  const course::Course course(record);
  place.started = true;
  place.introduced = course.introduced();
  place.next = course.progress();
  for (const char c : course.due(end_of_today_ms(connection))) place.due += c;
  return place;
}

}  // namespace history
