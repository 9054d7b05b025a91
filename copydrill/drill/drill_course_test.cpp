// The course on the real drill: sessions on the simulated machine answered by a learner, into
// a real history file.
#include "copydrill/drill/drill_course.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "copydrill/drill/character_table.h"
#include "copydrill/testing/learner_model.h"
#include "copydrill/testing/learner_session.h"
#include "grouptrainer/trainer/character_set.h"
#include "history/course/course_characters.h"
#include "history/file_recorder.h"
#include "history/sqlite.h"
#include "tests/support/process.h"

namespace copydrill {
namespace {

namespace course = history::course;
using test_support::ScratchDirectory;

constexpr std::int64_t kDayMs = 24LL * 60 * 60 * 1000;
constexpr std::int64_t kFirstDay = 1'797'757'200'000;  // 2026-12-20 09:00 UTC

std::int64_t count_of(const std::filesystem::path& path, const std::string& query) {
  history::sql::Connection connection(path.string(), SQLITE_OPEN_READONLY);
  return connection.integer_of(query);
}

// A history written as a session would, each answer right and quick unless `wrong` lists it,
// each 2 s after the one before, ending at `end_ms`; the course `introduced` kept in it, its
// newest character brought in before the last 30 answers (too few for the next one).
void write_history(const std::filesystem::path& path, std::int64_t end_ms,
                   const std::string& introduced, const std::string& answers,
                   const std::set<std::size_t>& wrong = {}) {
  std::int64_t clock = end_ms - 2000 * static_cast<std::int64_t>(answers.size());
  history::FileRecorder recorder(
      {path, false, {"copydrill", "0.1.0", clock}, [&clock] { return clock; }});
  history::DrillLog log(recorder);
  log.course_started(introduced.substr(0, introduced.size() - 1), false);
  log.round_started(0, 20, 180, static_cast<double>(answers.size()));
  for (std::size_t i = 0; i < answers.size(); ++i) {
    if (i + 30 == answers.size()) log.character_introduced(introduced.back());
    clock += 2000;
    const char c = answers[i];
    const std::int64_t sound = course::sound_passes(c, 180);
    log.character_started(static_cast<int>(i + 1), c);
    if (wrong.contains(i)) log.key_judged('#', sound + 20, history::Judgement::wrong);
    log.key_judged(c, sound + 30, history::Judgement::good);
  }
  log.round_ended(1, 0, 50, "EXCELLENT!");
  recorder.finish();
}

// `times` answers of each character of `characters`, in turn.
std::string answers_of(const std::string& characters, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += characters;
  return text;
}

TEST(CourseOrder, IsTheGroupTrainersOrderOfTheDrillsCharactersThenTheRest) {
  std::string drawn;
  for (int entry = 1; entry <= kCharacterTableSize; ++entry) {
    const std::string_view record = character_records()[static_cast<std::size_t>(entry - 1)];
    if (!record.ends_with(",0")) drawn += character_of_entry(entry);
  }
  std::string order;
  for (const char c : grouptrainer::CHARSET) {
    if (drawn.find(c) != std::string::npos) order += c;
  }
  for (const char c : drawn) {
    if (order.find(c) == std::string::npos) order += c;
  }
  EXPECT_EQ(order, course::kCourseOrder);
  // Each with the pattern the drill sends it with.
  for (int entry = 1; entry <= kCharacterTableSize; ++entry) {
    const std::string_view record = character_records()[static_cast<std::size_t>(entry - 1)];
    if (record.ends_with(",0")) continue;
    const int elements = record.back() - '0';
    std::string pattern;
    for (int i = 0; i < elements; ++i) {
      pattern += record[static_cast<std::size_t>(1 + i)] == '1' ? '-' : '.';
    }
    EXPECT_EQ(course::pattern_of(character_of_entry(entry)), pattern) << character_of_entry(entry);
  }
}

TEST(CourseSession, ANewCourseShowsItsFirstTwoThenDrawsFromThem) {
  ScratchDirectory scratch("drill_course");
  SteadyLearner learner;
  const SessionResult result = run_session(
      learner, {.history = scratch / "h.sqlite3", .wall_clock_ms = kFirstDay, .rounds = 1});
  EXPECT_EQ(result.status, 0);
  ASSERT_EQ(result.drawn.size(), 20u);
  EXPECT_EQ(result.drawn.substr(0, 6), "...EEE");
  EXPECT_EQ(result.shown, std::string(6, '1') + std::string(14, '0'));
  EXPECT_EQ(result.drawn.find_first_not_of(".E"), std::string::npos);
  EXPECT_EQ(result.rows_at_round_start.at(0), "COURSE: .E  (2 OF 44)");
  EXPECT_EQ(result.rows_at_round_start.at(1), "NEXT: J  AFTER 45 OF 50 RIGHT FIRST TIME");
  EXPECT_EQ(result.screen.at(2), "NEXT: J  14 OF 14 RIGHT FIRST TIME (45 OF 50)");
  EXPECT_EQ(result.screen.at(5), "");  // shown no more
  EXPECT_EQ(result.title, "course: 2 of 44; next J at 14 of 14 right first time (45 of 50)");
  EXPECT_EQ(result.screen.at(3).substr(0, 34), "       CHARACTER NUMBER: 20  OF 20");
  const auto path = scratch / "h.sqlite3";
  EXPECT_EQ(count_of(path, "SELECT count(*) FROM course_starts WHERE after_character_id = 0"), 1);
  EXPECT_EQ(count_of(path, "SELECT count(*) FROM characters WHERE shown = 1"), 6);
}

// Rounds of 28 from a new course: 6 shown and 22 counted, then 28 counted: 50 once the third
// begins.
SessionSettings three_rounds(const std::filesystem::path& path) {
  return {.history = path, .wall_clock_ms = kFirstDay, .characters = 28, .rounds = 3};
}

TEST(CourseSession, TheNextCharacterComesInAt45Of50RightFirstTime) {
  for (const int wrong : {0, 5, 6}) {
    SCOPED_TRACE(wrong);
    ScratchDirectory scratch("drill_course");
    SteadyLearner learner;
    learner.wrong_at = [wrong](int n) { return n <= wrong; };
    const SessionResult result = run_session(learner, three_rounds(scratch / "h.sqlite3"));
    ASSERT_EQ(result.drawn.size(), 84u);
    const std::string third = result.drawn.substr(56);
    if (wrong <= 5) {
      EXPECT_EQ(third.substr(0, 3), "JJJ");
      EXPECT_EQ(result.shown.substr(56, 4), "1110");
      EXPECT_EQ(result.rows_at_round_start.at(4), "COURSE: .EJ  (3 OF 44)");
      EXPECT_EQ(count_of(scratch / "h.sqlite3",
                         "SELECT count(*) FROM course_characters WHERE character = 'J'"),
                1);
    } else {
      EXPECT_EQ(third.find('J'), std::string::npos);
      EXPECT_EQ(result.rows_at_round_start.at(5), "NEXT: J  44 OF 50 RIGHT FIRST TIME (45 OF 50)");
    }
  }
}

TEST(CourseSession, TheCourseGoesOnAcrossRunsAndBeginsAgainOnReset) {
  ScratchDirectory scratch("drill_course");
  const auto path = scratch / "h.sqlite3";
  SteadyLearner learner;
  run_session(learner, three_rounds(path));
  SessionSettings next_day{.history = path, .wall_clock_ms = kFirstDay + kDayMs, .rounds = 1};
  const SessionResult second = run_session(learner, next_day);
  EXPECT_EQ(second.rows_at_round_start.at(0), "COURSE: .EJ  (3 OF 44)");
  EXPECT_EQ(second.shown, std::string(20, '0'));  // J is not new any more
  EXPECT_EQ(second.drawn.find_first_not_of(".EJ"), std::string::npos);

  next_day.reset = true;
  next_day.wall_clock_ms += kDayMs;
  const SessionResult reset = run_session(learner, next_day);
  EXPECT_EQ(reset.rows_at_round_start.at(0), "COURSE: .E  (2 OF 44)");
  EXPECT_EQ(reset.drawn.substr(0, 6), "...EEE");
  EXPECT_EQ(reset.rows_at_round_start.at(1), "NEXT: J  AFTER 45 OF 50 RIGHT FIRST TIME");
  // Nothing was deleted.
  EXPECT_EQ(count_of(path, "SELECT count(*) FROM characters"), 84 + 20 + 20);
  EXPECT_EQ(count_of(path, "SELECT count(*) FROM course_starts"), 2);
}

TEST(CourseSession, ADueCharacterIsDrawnFirst) {
  // .EJIQ answered right twelve times each, I wrong at its last: five minutes later it alone is
  // due (30 s after its answer; the others not for an hour at least). Whatever the seconds of the
  // clock, it comes first; answered right at its last, it is not always first.
  for (const bool due : {true, false}) {
    std::set<char> first;
    for (int second = 0; second < 6; ++second) {
      ScratchDirectory scratch("drill_course");
      const auto path = scratch / "h.sqlite3";
      const std::string answers = answers_of(".EJQI", 12);
      write_history(path, kFirstDay, ".EJIQ", answers,
                    due ? std::set<std::size_t>{answers.size() - 1} : std::set<std::size_t>{});
      SteadyLearner learner;
      const SessionResult result = run_session(learner, {.history = path,
                                                         .wall_clock_ms = kFirstDay + 300'000,
                                                         .rounds = 1,
                                                         .clock = {12, 0, second, 0}});
      ASSERT_FALSE(result.drawn.empty());
      EXPECT_EQ(result.shown[0], '0');
      first.insert(result.drawn[0]);
    }
    if (due) {
      EXPECT_EQ(first, std::set<char>{'I'});
    } else {
      EXPECT_GT(first.size(), 1u);
    }
  }
}

TEST(CourseSession, AConfusedPairIsDrawnTogetherNext) {
  // S is due (wrong at its last answer); the learner takes it for H: H and S come next.
  ScratchDirectory scratch("drill_course");
  const auto path = scratch / "h.sqlite3";
  const std::string introduced = ".EJIQ?TYAZRCSO58NDP62XH";
  std::string answers = answers_of(introduced, 12);
  std::erase(answers, 'S');
  answers += answers_of("S", 12);
  write_history(path, kFirstDay, introduced, answers, {answers.size() - 1});
  SteadyLearner learner;
  learner.mistakes['S'] = 'h';
  const SessionResult result =
      run_session(learner, {.history = path, .wall_clock_ms = kFirstDay + 300'000, .rounds = 1});
  EXPECT_EQ(result.drawn.substr(0, 3), "SHS");
  EXPECT_EQ(result.shown.substr(0, 3), "000");
}

TEST(CourseSession, AHistoryWrittenWithoutTheCourseCounts) {
  // Drilled as designed first (every character equally likely), all right and quick: the
  // course begins with every character in order that has ten answers, the first two at least.
  ScratchDirectory scratch("drill_course");
  const auto path = scratch / "h.sqlite3";
  SteadyLearner learner;
  const SessionResult uniform = run_session(learner, {.history = path,
                                                      .wall_clock_ms = kFirstDay,
                                                      .course = false,
                                                      .characters = 40,
                                                      .length = pc::seconds(3600),
                                                      .rounds = 25});
  std::string known;
  for (const char c : course::kCourseOrder) {
    if (std::count(uniform.drawn.begin(), uniform.drawn.end(), c) < course::kOwnAnswers) break;
    known += c;
  }
  if (known.size() < 2) known = course::kCourseOrder.substr(0, 2);
  ASSERT_GE(known.size(), 3u) << "the uniform draw is expected to give a few ten answers";
  const SessionResult begun =
      run_session(learner, {.history = path, .wall_clock_ms = kFirstDay + kDayMs, .rounds = 1});
  EXPECT_EQ(begun.rows_at_round_start.at(0),
            "COURSE: " + known + "  (" + std::to_string(known.size()) + " OF 44)");
  EXPECT_EQ(begun.shown, std::string(20, '0'));  // nothing new to show
}

// The simulated learner of the course's benchmark.
TEST(ModelLearner, TakesLikePatternsForEachOtherLearnsAndForgets) {
  struct Case {
    char a, b;
    bool confusable;
  };
  // One element more in a run of like elements; never a different element or two more.
  const Case cases[] = {{'S', 'H', true},  {'H', '5', true}, {'B', '6', true},  {'U', 'V', true},
                        {'V', '4', true},  {'E', 'I', true}, {'S', '5', false}, {'E', 'T', false},
                        {'A', 'N', false}, {'B', 'D', true}, {'N', 'Z', false}, {'S', 'S', false},
                        {'K', 'R', false}};
  for (const Case& c : cases) {
    EXPECT_EQ(ModelLearner::confusable(c.a, c.b), c.confusable) << c.a << c.b;
    EXPECT_EQ(ModelLearner::confusable(c.b, c.a), c.confusable) << c.b << c.a;
  }
  // Recognition grows with exposures and fades with time.
  ModelLearner learner(1);
  const std::int64_t now = kFirstDay;
  EXPECT_EQ(learner.recognition('K', now), 0);
  double before = 0;
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 20; ++i) learner.reply('K', i == 0, pc::milliseconds(400), now);
    const double after = learner.recognition('K', now);
    EXPECT_GT(after, before) << round;
    before = after;
  }
  EXPECT_LT(learner.recognition('K', now + 30 * kDayMs), learner.recognition('K', now + kDayMs));
  EXPECT_LT(learner.recognition('K', now + kDayMs), before);
  EXPECT_EQ(learner.exposures(), 60);
}

}  // namespace
}  // namespace copydrill
