#include "history/course_loader.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "history/course/course_characters.h"

namespace history {

// A mark in the record: a course's start or a character's introduction, at `at` on the wall
// clock when the last characters row was `after_id` (0: from the beginning of the record).
// Answers are after it by time; the id only orders the answers of the mark's own millisecond,
// which are the history's own rows of that moment. By time and not by id because a merge gives
// the rows it copies ids past the history's own, whenever they were answered.
struct Mark {
  std::string at;
  std::int64_t after_id = 0;
};

course::Record load_course_record(sql::Connection& connection) {
  course::Record record;
  Mark counted;
  Mark newest;
  auto start = connection.prepare(
      "SELECT id, started_at, after_character_id FROM course_starts "
      "ORDER BY started_at DESC, id DESC LIMIT 1");
  if (start.step()) {
    record.started = true;
    counted = {start.text(1), start.integer(2)};
    auto characters = connection.prepare(
        "SELECT character, introduced_at, after_character_id FROM course_characters "
        "WHERE start_id = ? ORDER BY introduced_at, id");
    characters.bind(1, start.integer(0));
    while (characters.step()) {
      const std::string character = characters.text(0);
      if (character.size() != 1 || !course::in_course(character[0]) ||
          record.introduced.find(character[0]) != std::string::npos) {
        continue;
      }
      record.introduced += character[0];
      newest = {characters.text(1), characters.integer(2)};
    }
  }

  // The time of an answer: when it came, or, in rows from before that was kept, its round's
  // start and the passes of the round's characters up to it; those come before every timed one.
  // After a mark (?2 and ?3 the start's, ?5 and ?6 the newest character's): see Mark.
  auto answers = connection.prepare(
      "SELECT c.id, c.first_try, c.repeats, c.passes, r.tempo,"
      " CAST(round((julianday(coalesce(c.answered_at, r.started_at)) - 2440587.5) * 86400000.0)"
      " AS INTEGER) + CASE WHEN c.answered_at IS NULL THEN 10 * (SELECT coalesce(sum(p.passes), 0)"
      " FROM characters p WHERE p.round_id = c.round_id AND p.number <= c.number) ELSE 0 END,"
      " (SELECT k.code FROM keys k WHERE k.character_id = c.id AND k.judgement = 'wrong'"
      " ORDER BY k.seq LIMIT 1), c.answered_at IS NOT NULL,"
      " ?6 = 0 OR c.answered_at > ?5 OR (c.answered_at = ?5 AND c.id > ?6) "
      "FROM characters c JOIN rounds r ON r.id = c.round_id "
      "WHERE c.character = ?1 AND (?3 = 0 OR c.answered_at > ?2 OR (c.answered_at = ?2 AND "
      "c.id > ?3)) AND c.outcome IS NOT NULL AND c.shown = 0 "
      "ORDER BY c.answered_at DESC, c.id DESC LIMIT ?4");
  struct Found {
    bool timed;
    std::int64_t at_ms;
    std::int64_t id;
    bool since_newest;
    course::Answer answer;
  };
  std::vector<Found> found;
  for (const char character : course::kCourseOrder) {
    answers.reset();
    answers.bind(1, std::string_view(&character, 1));
    answers.bind(2, counted.at);
    answers.bind(3, counted.after_id);
    answers.bind(4, course::kWindow);
    answers.bind(5, newest.at);
    answers.bind(6, newest.after_id);
    while (answers.step()) {
      course::Answer answer;
      answer.character = character;
      const std::string first = answers.text(1);
      answer.first_try = first == "good"    ? course::FirstTry::good
                         : first == "wrong" ? course::FirstTry::wrong
                                            : course::FirstTry::skip;
      answer.repeats = static_cast<int>(answers.integer(2));
      answer.passes = answers.integer(3);
      answer.tempo = answers.real(4);
      answer.at_ms = answers.integer(5);
      if (!answers.is_null(6)) {
        const char taken = course::course_character_of_key(static_cast<int>(answers.integer(6)));
        if (taken != character) answer.taken_for = taken;
      }
      found.push_back({answers.integer(7) != 0, answer.at_ms, answers.integer(0),
                       answers.integer(8) != 0, answer});
    }
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return std::tie(a.timed, a.at_ms, a.id) < std::tie(b.timed, b.at_ms, b.id);
  });
  for (const Found& one : found) {
    record.answers.push_back(one.answer);
    if (one.since_newest) ++record.since_newest;
  }
  return record;
}

}  // namespace history
