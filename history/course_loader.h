#pragma once

#include "history/course/course.h"
#include "history/sqlite.h"

namespace history {

// The course as the history keeps it (its latest start and the characters it brought in since)
// and the answers it counts: those after its start (all of them when the history has no course
// yet), at most the last course::kWindow of each character, with their times on the wall clock.
// Reads only through the indexes, so that it costs the same for a record of any length. Throws
// sql::Error.
course::Record load_course_record(sql::Connection& connection);

}  // namespace history
