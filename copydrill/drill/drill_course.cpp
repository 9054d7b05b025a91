/*
 * Lets the course choose the drill's characters and shows its progress on rows of its own and in
 * the title. The first start_round waits for the record and settles whether there is a course at
 * all; after that pick and answered take turns, joined by `picked_`. Both use the course without
 * checking for it, so they may be called only while running() is true.
 */
#include "copydrill/drill/drill_course.h"

#include "copydrill/drill/character_table.h"
#include "history/course/course_characters.h"

namespace copydrill {
namespace {

namespace course = history::course;

constexpr std::size_t kRowWidth = 79;  // short of the last column, which would move the cursor on

std::string number(int n) {
  return std::to_string(n);
}

// The next character and how close it is: on the screen in the drill's capitals, in the title
// in small letters (the characters as they are).
std::string progress_text(const course::Course::Progress& p, bool title) {
  // Both wordings sit side by side in each call, so the screen and the title follow the same
  // branches and cannot report different states.
  const auto say = [title](const char* capitals, const char* small) {
    return std::string(title ? small : capitals);
  };
  if (!p.next) {
    return say("ALL ", "all ") + number(course::kCourseSize) +
           say(" CHARACTERS ARE IN THE COURSE", " characters are in");
  }
  std::string text = say("NEXT: ", "next ");
  text += *p.next;
  if (p.ready) {
    text += say("  COMES IN WITH THE NEXT ROUND", " comes in with the next round");
    return text;
  }
  const std::string needed =
      number(course::kWindowGood) + say(" OF ", " of ") + number(course::kWindow);
  // With no answers yet there is no score to show, only the goal, as in "AFTER 45 OF 50"; later
  // the score comes first and the goal follows in brackets.
  if (p.answers == 0) {
    text += say("  AFTER ", " after ") + needed + say(" RIGHT FIRST TIME", " right first time");
  } else {
    text += (title ? " at " : "  ") + number(p.first_try_good) + say(" OF ", " of ") +
            number(p.answers) + say(" RIGHT FIRST TIME (", " right first time (") + needed + ")";
  }
  // A missing median says nothing about speed, and one exactly at the allowance is not too slow.
  if (p.median_late && *p.median_late > course::kAllowancePasses) {
    text += say("  TOO SLOW", ", too slow");
  }
  if (!p.behind.empty()) text += say("  HELD BACK BY ", ", held back by ") + p.behind;
  return text;
}

// A row of the course's own, written whole over what it held.
void write_row(Console& console, int row, const std::string& text, Real colour) {
  // Cutting and padding to one fixed width lets a short text erase a longer one, and an empty text
  // blank the row. The colour is set back to 7 so that the row's own does not carry over to later
  // text.
  std::string line = text.substr(0, kRowWidth);
  line.resize(kRowWidth, ' ');
  console.place_cursor(static_cast<Real>(row), 1);
  console.set_text_colour(colour);
  console.print_text(line);
  console.set_text_colour(7);
}

}  // namespace

std::int64_t DrillCourse::now_ms(const Console& console) const {
  // Adds the console's elapsed time, cut to whole milliseconds, to the clock value that came with
  // the record. It is meaningful only once start_round has that record.
  return clock_at_start_ms_ + console.now() / 1'000'000;
}

void DrillCourse::start_round(Console& console, const history::DrillLog& log) {
  if (!asked_) {
    // Set before the attempt, so a failure is not tried again: `course_` stays empty and later
    // rounds return early.
    asked_ = true;
    try {
      const history::CourseRecord record = source_.record();
      clock_at_start_ms_ = record.clock_at_start_ms;
      // Even a reset needs the record, for its clock. The log is told of a reset or a first start,
      // but not when a course already in the record goes on.
      if (reset_) {
        course_ = course::Course::reset();
        log.course_started(course_->introduced(), false);
      } else if (!record.record.started) {
        course_ = course::Course::begin(record.record);
        log.course_started(course_->introduced(), true);
      } else {
        course_.emplace(record.record);
      }
    } catch (const history::CourseUnavailable& unavailable) {
      console.show_in_title(std::string("course not run: ") + unavailable.what());
    }
  }
  if (!course_) return;
  // Runs before show_place, so a character brought in now is already counted in the row and the
  // title.
  if (const std::optional<char> next = course_->start_round()) log.character_introduced(*next);
  new_character_shown_ = false;
  show_place(console);
}

void DrillCourse::show_place(Console& console) {
  const std::string& in = course_->introduced();
  write_row(console, kCourseRow,
            "COURSE: " + in + "  (" + number(static_cast<int>(in.size())) + " OF " +
                number(course::kCourseSize) + ")",
            kCourseColour);
  const course::Course::Progress progress = course_->progress();
  write_row(console, kProgressRow, progress_text(progress, false), kCourseColour);
  console.show_in_title("course: " + number(static_cast<int>(in.size())) + " of " +
                        number(course::kCourseSize) + "; " + progress_text(progress, true));
}

DrillCourse::Pick DrillCourse::pick(Console& console) {
  const course::Course::Draw draw = course_->draw(console.next_random(), now_ms(console));
  // Kept for answered, which has no other way to know what was sent. "E" has code 69, so its entry
  // is 69 - 32 = 37.
  picked_ = {draw.character - kCharacterCodeOffset, draw.shown};
  if (draw.shown) {
    write_row(console, kNewCharacterRow,
              std::string("NEW CHARACTER: ") + draw.character + "   " +
                  std::string(course::pattern_of(draw.character)),
              kNewCharacterColour);
    console.show_in_title(std::string("course: new character ") + draw.character);
    new_character_shown_ = true;
  } else if (new_character_shown_) {
    // The first character sent without its letter blanks the row, and show_place replaces the
    // title that announced the new one.
    write_row(console, kNewCharacterRow, "", kCourseColour);
    new_character_shown_ = false;
    show_place(console);
  }
  return picked_;
}

void DrillCourse::answered(Console& console, const AnswerOutcome& outcome, Real tempo) {
  course::Answer answer;
  answer.character = character_of_entry(picked_.entry_index);
  answer.at_ms = now_ms(console);
  // Any first judgement other than good or wrong counts as a skip.
  answer.first_try = outcome.first == history::Judgement::good    ? course::FirstTry::good
                     : outcome.first == history::Judgement::wrong ? course::FirstTry::wrong
                                                                  : course::FirstTry::skip;
  answer.repeats = outcome.repeats;
  answer.passes = outcome.passes;
  answer.tempo = tempo;
  const char taken = course::course_character_of_key(outcome.first_wrong_key);
  // A first wrong key that stands for the sent character itself is not a confusion, so no other
  // character is recorded.
  answer.taken_for = taken == answer.character ? '\0' : taken;
  answer.shown = picked_.shown;
  course_->answered(answer);
  // After a shown character the place is not rewritten, so the title keeps announcing the new one.
  if (!picked_.shown) show_place(console);
}

}  // namespace copydrill
