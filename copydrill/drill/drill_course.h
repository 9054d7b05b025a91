#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "copydrill/console/console.h"
#include "copydrill/drill/answer_loop.h"
#include "history/course/course.h"
#include "history/course_source.h"
#include "history/drill_log.h"

namespace copydrill {

// Where the course writes on the drill screen: rows the drill leaves free.
inline constexpr int kCourseRow = 2;        // the characters in the course
inline constexpr int kProgressRow = 3;      // the next one, and how close it is
inline constexpr int kNewCharacterRow = 6;  // a new character, while it is sent shown
inline constexpr Real kCourseColour = 3;
inline constexpr Real kNewCharacterColour = 14;

// The drill's characters drawn by the course (copydrill --course) from the learner's record,
// with the program's own random numbers, instead of each one equally likely; everything else
// is the drill's. The record is asked for at the program's start and waited for at the first
// round's; a record that cannot be had leaves the drill as it is, saying why in the title.
class DrillCourse {
 public:
  // `reset`: the course begins again (--course-reset), counting none of the answers so far.
  DrillCourse(history::CourseSource& source, bool reset) : source_(source), reset_(reset) {}

  // At the program's start, before the session records anything.
  void request() { source_.request(); }
  // Once the drill screen of a round is drawn: the first time, the course from the record (or
  // none); then the next character brought in when it is ready, and the course's place on the
  // screen and in the title.
  void start_round(Console& console, const history::DrillLog& log);
  bool running() const { return course_.has_value(); }
  const history::course::Course& course() const { return *course_; }

  // The next character of the round while the course runs: its entry in the character table,
  // and whether it is sent with its letter shown (which the screen then shows).
  struct Pick {
    int entry_index = 0;
    bool shown = false;
  };
  Pick pick(Console& console);
  // How the character picked last was answered, in a round at `tempo`.
  void answered(Console& console, const AnswerOutcome& outcome, Real tempo);

 private:
  std::int64_t now_ms(const Console& console) const;
  void show_place(Console& console);

  history::CourseSource& source_;
  bool reset_ = false;
  bool asked_ = false;  // the record has been waited for
  std::optional<history::course::Course> course_;
  std::int64_t clock_at_start_ms_ = 0;
  Pick picked_;
  bool new_character_shown_ = false;  // on its row
};

}  // namespace copydrill
