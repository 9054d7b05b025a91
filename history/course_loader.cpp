#include "history/course_loader.h"

#include <algorithm>
#include <utility>

#include "history/course/course_characters.h"

namespace history {

course::Record load_course_record(sql::Connection& connection) {
  course::Record record;
  std::int64_t counted_after = 0;
  std::int64_t newest_after = 0;
  auto start = connection.prepare(
      "SELECT id, after_character_id FROM course_starts ORDER BY id DESC LIMIT 1");
  if (start.step()) {
    record.started = true;
    counted_after = start.integer(1);
    auto characters = connection.prepare(
        "SELECT character, after_character_id FROM course_characters WHERE start_id = ? "
        "ORDER BY id");
    characters.bind(1, start.integer(0));
    while (characters.step()) {
      const std::string character = characters.text(0);
      if (character.size() != 1 || !course::in_course(character[0]) ||
          record.introduced.find(character[0]) != std::string::npos) {
        continue;
      }
      record.introduced += character[0];
      newest_after = characters.integer(1);
    }
  }

  // The time of an answer: when it came, or, in rows from before that was kept, its round's
  // start and the passes of the round's characters up to it.
  auto answers = connection.prepare(
      "SELECT c.id, c.first_try, c.repeats, c.passes, r.tempo,"
      " CAST(round((julianday(coalesce(c.answered_at, r.started_at)) - 2440587.5) * 86400000.0)"
      " AS INTEGER) + CASE WHEN c.answered_at IS NULL THEN 10 * (SELECT coalesce(sum(p.passes), 0)"
      " FROM characters p WHERE p.round_id = c.round_id AND p.number <= c.number) ELSE 0 END,"
      " (SELECT k.code FROM keys k WHERE k.character_id = c.id AND k.judgement = 'wrong'"
      " ORDER BY k.seq LIMIT 1) "
      "FROM characters c JOIN rounds r ON r.id = c.round_id "
      "WHERE c.character = ?1 AND c.id > ?2 AND c.outcome IS NOT NULL AND c.shown = 0 "
      "ORDER BY c.id DESC LIMIT ?3");
  std::vector<std::pair<std::int64_t, course::Answer>> found;
  for (const char character : course::kCourseOrder) {
    answers.reset();
    answers.bind(1, std::string_view(&character, 1));
    answers.bind(2, counted_after);
    answers.bind(3, course::kWindow);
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
      found.emplace_back(answers.integer(0), answer);
    }
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (const auto& [id, answer] : found) {
    record.answers.push_back(answer);
    if (id > newest_after) ++record.since_newest;
  }
  return record;
}

}  // namespace history
