#include "history/course/course.h"

#include <gtest/gtest.h>

#include <set>

#include "history/course/course_characters.h"

namespace history::course {
namespace {

constexpr double kTempo = 180;  // 20 words per minute

// An answer `late` passes after the end of the character's sound, at `at_ms`.
Answer good(char character, std::int64_t at_ms, std::int64_t late = 20) {
  return {character, at_ms, FirstTry::good, 0, sound_passes(character, kTempo) + late, kTempo};
}
Answer wrong(char character, std::int64_t at_ms, char taken_for = 0) {
  return {character, at_ms, FirstTry::wrong, 0, 300, kTempo, taken_for};
}

TEST(CourseCharacters, TheOrderIsTheTeachingOrderOfTheDrawnCharacters) {
  EXPECT_EQ(kCourseSize, 44);
  EXPECT_EQ(std::set<char>(kCourseOrder.begin(), kCourseOrder.end()).size(), 44u);
  EXPECT_EQ(kCourseOrder.substr(0, 2), ".E");
  EXPECT_EQ(course_place('.'), 0);
  EXPECT_EQ(course_place('E'), 1);
  EXPECT_EQ(course_place('='), 43);
  for (const char never : {',', '-', '#', 'a', '\0'}) EXPECT_EQ(course_place(never), -1) << never;
  EXPECT_EQ(pattern_of('!'), "--..--");
  EXPECT_EQ(pattern_of(','), "");
  struct Key {
    int code;
    char character;
  };
  for (const Key k : {Key{'h', 'H'}, Key{'H', 'H'}, Key{'5', '5'}, Key{'!', '!'}, Key{',', 0},
                      Key{13, 0}, Key{256 + 67, 0}, Key{-1, 0}}) {
    EXPECT_EQ(course_character_of_key(k.code), k.character) << k.code;
  }
}

TEST(CourseCharacters, TheSoundLastsAsTheTonePlayerTimesIt) {
  // At tempo 180 a dot is 36 counts of 2048 / 1193180 s and a dash 110; each is followed by a
  // dot's silence. At 94.5 the tone player plays tempo 95.
  struct Case {
    char character;
    double tempo;
    int passes;
  };
  for (const Case c :
       {Case{'E', 180, 12}, Case{'T', 180, 25}, Case{'0', 180, 125}, Case{'5', 180, 62},
        Case{'E', 94.5, 24}, Case{'E', 95, 24}, Case{'E', 32, 71}, Case{',', 180, 0}}) {
    EXPECT_EQ(sound_passes(c.character, c.tempo), c.passes) << c.character << " " << c.tempo;
  }
}

TEST(Course, ResetBeginsWithTheFirstTwoEachShownThreeTimes) {
  Course course = Course::reset();
  EXPECT_EQ(course.introduced(), ".E");
  std::string shown;
  for (int i = 0; i < 6; ++i) {
    const Course::Draw draw = course.draw(0.99, 0);
    EXPECT_TRUE(draw.shown);
    shown += draw.character;
    course.answered({draw.character, 0, FirstTry::good, 0, 30, kTempo, 0, true});
  }
  EXPECT_EQ(shown, "...EEE");
  EXPECT_FALSE(course.draw(0.5, 0).shown);
  // Answers with the letter shown are not counted: both are still never answered, so due.
  EXPECT_EQ(course.due(0), (std::vector<char>{'.', 'E'}));
  EXPECT_EQ(course.progress().answers, 0);
}

// A course of ".E" whose last 50 answers, the last `since_newest` of them since E came in, have
// `right` right at the first try (the wrong ones first, so that neither character is behind)
// at `late` passes after the sound.
Record window_record(int right, std::int64_t late, std::size_t since_newest = 50) {
  Record record{true, ".E", {}, since_newest};
  for (int i = 0; i < 50; ++i) {
    const char character = i % 2 == 0 ? '.' : 'E';
    const std::int64_t at = i * 2000;
    record.answers.push_back(i < 50 - right ? wrong(character, at) : good(character, at, late));
  }
  return record;
}

TEST(Course, TheNextCharacterComesInAtNinetyPercentWithinTheAllowance) {
  struct Case {
    int right;
    std::int64_t late;
    std::size_t since_newest;
    bool ready;
  };
  for (const Case c : {Case{45, 100, 50, true}, Case{50, 0, 50, true}, Case{44, 100, 50, false},
                       Case{45, 101, 50, false}, Case{50, 0, 49, false}}) {
    SCOPED_TRACE(testing::Message() << c.right << " right, late " << c.late << ", "
                                    << c.since_newest << " since the newest");
    Course course(window_record(c.right, c.late, c.since_newest));
    const Course::Progress p = course.progress();
    EXPECT_EQ(p.next, 'J');
    EXPECT_EQ(p.answers, static_cast<int>(c.since_newest));
    EXPECT_EQ(p.ready, c.ready);
    EXPECT_EQ(course.start_round(), c.ready ? std::optional<char>('J') : std::nullopt);
    EXPECT_EQ(course.introduced(), c.ready ? ".EJ" : ".E");
    if (c.ready) {
      // Counted again from its coming in; the new one is first shown, then due at once.
      EXPECT_EQ(course.progress().answers, 0);
      for (int i = 0; i < kShownSendings; ++i) {
        EXPECT_EQ(course.draw(0.1, 200'000).character, 'J');
        course.answered({'J', 200'000, FirstTry::good, 0, 40, kTempo, 0, true});
      }
      EXPECT_EQ(course.draw(0.1, 200'000).character, 'J');
      EXPECT_FALSE(course.start_round());
    }
  }
}

TEST(Course, ACharacterBehindHoldsTheNextBack) {
  // 46 of 50 right, but E's own last ten hold three of the wrong ones: 70 %.
  Record record{true, ".E", {}, 50};
  for (int i = 0; i < 50; ++i) {
    const char character = i % 2 == 0 ? '.' : 'E';
    const bool miss = i == 1 || i == 41 || i == 45 || i == 49;
    record.answers.push_back(miss ? wrong(character, i * 2000) : good(character, i * 2000));
  }
  Course course(record);
  EXPECT_EQ(course.progress().first_try_good, 46);
  EXPECT_TRUE(course.behind('E'));
  EXPECT_EQ(course.progress().behind, "E");
  EXPECT_FALSE(course.progress().ready);

  // All right, but E's recognition is slow: the median of the window is fast (half of it is
  // the full stop at once), E's own is not.
  Record slow{true, ".E", {}, 50};
  for (int i = 0; i < 50; ++i) {
    const char character = i % 2 == 0 ? '.' : 'E';
    slow.answers.push_back(good(character, i * 2000, character == 'E' ? 150 : 0));
  }
  Course held(slow);
  EXPECT_EQ(held.progress().median_late, 0);
  EXPECT_EQ(held.progress().behind, "E");
  EXPECT_FALSE(held.start_round());
}

TEST(Course, EachAnswerSetsWhenTheCharacterIsDueAgain) {
  struct Case {
    const char* what;
    std::vector<Answer> answers;
    std::int64_t interval;  // after the last answer
  };
  Answer repeated = good('E', 3000);
  repeated.repeats = 1;
  const std::vector<Case> cases = {
      {"right", {good('E', 1000)}, kFirstIntervalMs},
      {"right twice", {good('E', 1000), good('E', 2000)}, 2 * kFirstIntervalMs},
      {"right thrice", {good('E', 1000), good('E', 2000), good('E', 3000)}, 4 * kFirstIntervalMs},
      {"then slow", {good('E', 1000), good('E', 2000), good('E', 3000, 101)}, kFirstIntervalMs},
      {"then F9", {good('E', 1000), good('E', 2000), repeated}, kFirstIntervalMs},
      {"then wrong", {good('E', 1000), good('E', 2000), wrong('E', 3000)}, kLapseIntervalMs},
      {"skipped", {{'E', 3000, FirstTry::skip, 0, 500, kTempo}}, kLapseIntervalMs},
      {"slow at first", {good('E', 3000, 200)}, kLapseIntervalMs},
  };
  for (const Case& c : cases) {
    Course course(Record{true, ".E", c.answers, 0});
    EXPECT_EQ(course.due_at('E'), c.answers.back().at_ms + c.interval) << c.what;
  }
  // Doubling stops at the longest interval.
  Record many{true, ".E", {}, 0};
  for (int i = 0; i < 40; ++i) many.answers.push_back(good('E', i));
  EXPECT_EQ(Course(many).due_at('E'), 39 + kLongestIntervalMs);
}

// ".EJI", all answered right a minute ago but J, wrong ten minutes ago.
Record one_due() {
  Record record{true, ".EJI", {}, 0};
  record.answers = {wrong('J', 0), good('.', 540'000), good('E', 550'000), good('I', 560'000)};
  return record;
}

TEST(Course, ADueCharacterIsDrawnFirst) {
  Course course(one_due());
  const std::int64_t now = 580'000;
  EXPECT_EQ(course.due(now), std::vector<char>{'J'});
  for (const double r : {0.0, 0.3, 0.7, 0.999}) {
    Course drawn(one_due());
    EXPECT_EQ(drawn.draw(r, now).character, 'J') << r;
  }
  for (const Course::Weight& w : course.weights(now)) {
    EXPECT_EQ(w.weight > 0, w.character == 'J') << w.character;
  }
  // Once it is answered right none is due, and every one may be drawn.
  course.answered(good('J', now));
  EXPECT_TRUE(course.due(now).empty());
  std::set<char> drawn;
  for (int i = 0; i < 100; ++i) drawn.insert(course.draw(i / 100.0, now).character);
  EXPECT_EQ(drawn, (std::set<char>{'.', 'E', 'J', 'I'}));
}

TEST(Course, TheWeightsFavourTheNewestAndTheCharactersMissed) {
  // ".EJ" all right ten times, J come in last with fewer than twenty answers.
  Record record{true, ".EJ", {}, 10};
  for (int i = 0; i < 10; ++i) {
    for (const char c : std::string(".EJ")) record.answers.push_back(good(c, i * 3 + 1000));
  }
  Course course(record);
  const std::int64_t long_after = 30LL * 24 * 60 * 60 * 1000;  // all due again
  const auto weights = course.weights(long_after);
  ASSERT_EQ(weights.size(), 3u);
  EXPECT_DOUBLE_EQ(weights[2].weight, kNewestWeight * weights[0].weight);
  EXPECT_DOUBLE_EQ(weights[0].weight, weights[1].weight);
  // A character missed weighs more: E wrong at its last answer.
  course.answered(wrong('E', long_after));
  const auto after = course.weights(long_after + kLapseIntervalMs);
  EXPECT_GT(after[1].weight, after[0].weight);
}

TEST(Course, AConfusedPairIsDrawnTogetherNext) {
  // S (dot dot dot) taken for H (four dots): the next two are H and S, whatever the draw says.
  Record record{true, ".EJIQ?TYAZRCSO58NDP62XH", {}, 0};
  Course course(record);
  course.answered(wrong('S', 1000, 'H'));
  for (const char expected : {'H', 'S'}) {
    const Course::Draw draw = course.draw(0.01, 2000);
    EXPECT_EQ(draw.character, expected);
    EXPECT_FALSE(draw.shown);
  }
  // Both weigh more while the confusion is among their last answers.
  course.answered(good('S', 3000));
  double s = 0;
  double h = 0;
  double o = 0;
  for (const Course::Weight& w : course.weights(1LL << 40)) {
    if (w.character == 'S') s = w.weight;
    if (w.character == 'H') h = w.weight;
    if (w.character == 'O') o = w.weight;
  }
  EXPECT_GT(s, o);
  EXPECT_GT(h, o);
  // A confusion with a character not in the course yet, or a wrong key of none, queues nothing.
  course.answered(wrong('E', 4000, 'F'));
  course.answered(wrong('E', 5000));
  EXPECT_TRUE(course.queued().empty());

  // From the record: a character whose last answer was a confusion comes back with its pair.
  record.answers = {wrong('5', 100, 'H'), good('.', 200), wrong('S', 300, 'H'), good('S', 400)};
  Course next(record);
  ASSERT_EQ(next.queued().size(), 2u);
  EXPECT_EQ(next.queued()[0].character, 'H');
  EXPECT_EQ(next.queued()[1].character, '5');
}

TEST(Course, BegunOverAnOldRecordTheCharactersKnownAreInAtOnce) {
  // Ten right and quick of each of .EJI, Q mostly wrong, and T (far later in the order) known.
  Record record;
  for (int i = 0; i < 10; ++i) {
    for (const char c : std::string(".EJIT")) record.answers.push_back(good(c, i * 100));
    record.answers.push_back(i < 8 ? wrong('Q', i * 100) : good('Q', i * 100));
  }
  Course course = Course::begin(record);
  EXPECT_EQ(course.introduced(), ".EJI");
  EXPECT_TRUE(course.queued().empty());  // nothing new to show
  EXPECT_EQ(course.progress().next, 'Q');
  EXPECT_EQ(course.progress().answers, 40);  // the record's answers of the four count

  // One slow to answer is not known yet: the course begins with the first two, E shown.
  Record slow;
  for (int i = 0; i < 10; ++i) {
    slow.answers.push_back(good('.', i * 100));
    slow.answers.push_back(good('E', i * 100, 150));
  }
  Course begun = Course::begin(slow);
  EXPECT_EQ(begun.introduced(), ".E");
  ASSERT_EQ(begun.queued().size(), 3u);
  EXPECT_EQ(begun.queued()[0].character, 'E');
  EXPECT_TRUE(begun.queued()[0].shown);
}

}  // namespace
}  // namespace history::course
