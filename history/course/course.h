#pragma once

// The course: which characters the learner drills, in what order they come in, and how each
// character of a round is drawn from them, from the learner's answers alone. Pure logic: the
// history loads the record and keeps what the course adds to it; the drill asks it for each
// character and tells it each answer.

#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "history/course/course_characters.h"

namespace history::course {

// When the next character comes in: over the last kWindow answers of the characters in the
// course, all given since its newest character came in, at least kWindowGood right at the first
// try (90 %) and the median recognition of those right within kAllowancePasses of the end of
// the character's sound (1 s); and no character behind (see Course::behind).
inline constexpr int kStartingCharacters = 2;
inline constexpr int kWindow = 50;
inline constexpr int kWindowGood = 45;
inline constexpr std::int64_t kAllowancePasses = 100;

// A character's own last answers, for whether it is behind, known, and what it needs.
inline constexpr int kOwnAnswers = 10;
inline constexpr int kOwnMinimum = 5;
inline constexpr double kBehindBelow = 0.8;

// A character new to the learner is first sent this many times with its letter shown; the
// newest character is drawn kNewestWeight times as often until it has kNewestAnswers answers.
inline constexpr int kShownSendings = 3;
inline constexpr int kNewestAnswers = 20;
inline constexpr double kNewestWeight = 3;
inline constexpr double kConfusedWeight = 2;

// The spaced repetition: a character answered right at the first try, without F9 and within
// the allowance, waits twice as long as before to be due again (kFirstIntervalMs the first
// time, kLongestIntervalMs at most); one answered slowly or after F9 half as long; one answered
// wrong or skipped kLapseIntervalMs. A character never answered is due at once.
inline constexpr std::int64_t kFirstIntervalMs = 60'000;
inline constexpr std::int64_t kLapseIntervalMs = 30'000;
inline constexpr std::int64_t kLongestIntervalMs = 60LL * 24 * 60 * 60 * 1000;

enum class FirstTry { good, wrong, skip };

// One character answered, as the history records it.
struct Answer {
  char character = 0;
  std::int64_t at_ms = 0;  // when its good answer or its skip came, on the course's clock
  FirstTry first_try = FirstTry::good;
  int repeats = 0;          // F9
  std::int64_t passes = 0;  // from the start of its sound to the good answer or the skip
  double tempo = 0;         // of its round
  char taken_for = 0;       // the course character its first wrong key stands for; 0 for none
  bool shown = false;       // sent with its letter shown: not counted
};

// What the history keeps of the course, and the answers it counts.
struct Record {
  bool started = false;    // the history holds a course
  std::string introduced;  // its characters, in the order they came in
  // The answers the course counts, oldest first: at least each character's last kWindow.
  std::vector<Answer> answers;
  std::size_t since_newest = 0;  // how many of them, the last ones, came after its newest character
};

class Course {
 public:
  struct Progress {
    std::optional<char> next;  // none once every character is in
    int answers = 0;           // counted toward it, up to kWindow
    int first_try_good = 0;
    std::optional<std::int64_t> median_late;  // passes after the sound, of those right at once
    std::string behind;                       // the characters that hold it back
    bool ready = false;                       // it comes in at the next round's start
  };
  struct Weight {
    char character = 0;
    double weight = 0;
  };
  struct Draw {
    char character = 0;
    bool shown = false;  // sent with its letter shown
  };

  // Begun again (--course-reset): its first two characters, none of the record's answers
  // counted.
  static Course reset();
  // Begun over a record that has no course yet: the longest run of the order's first
  // characters the record shows the learner knows (at least two), its answers all counted.
  static Course begin(const Record& record);
  // Going on as the record keeps it.
  explicit Course(const Record& record);

  // The characters in the course, in the order they came in.
  const std::string& introduced() const { return introduced_; }
  Progress progress() const;
  // Whether a character in the course holds the next back: of its own last kOwnAnswers (from
  // kOwnMinimum on), fewer than 80 % right at the first try, or the median recognition of those
  // right later than the allowance.
  bool behind(char character) const;
  // The characters due now, the longest overdue first.
  std::vector<char> due(std::int64_t now_ms) const;
  std::int64_t due_at(char character) const;
  // Each character's weight in the next draw that is not set in advance (the shown sendings
  // and confused pairs are): 0 for those not due while some are.
  std::vector<Weight> weights(std::int64_t now_ms) const;
  // The sendings set in advance, in order.
  const std::deque<Draw>& queued() const { return queued_; }

  // At a round's start: brings the next character in when it is ready, and gives it.
  std::optional<char> start_round();
  // The next character of a round, `r` a random number in [0, 1): the sendings set in advance
  // first, else one of the due characters (all when none is due) by their weights.
  Draw draw(double r, std::int64_t now_ms);
  // The drill's answer to the character drawn last.
  void answered(const Answer& answer);

 private:
  struct Recent {
    bool good = false;
    std::optional<std::int64_t> late;  // of a first try right: passes after the sound
    char taken_for = 0;
  };
  struct State {
    int answers = 0;
    std::deque<Recent> recent;     // the last kOwnAnswers, oldest first
    std::int64_t interval_ms = 0;  // 0: never answered
    std::int64_t due_ms = std::numeric_limits<std::int64_t>::min();
  };
  struct Counted {
    bool good = false;
    std::optional<std::int64_t> late;
  };

  Course() = default;
  void count(const Answer& answer);  // into the character's own state
  void count_since_newest(const Answer& answer);
  bool known(char character) const;
  void show_if_new(char character);
  void queue_pair(char taken_for, char character);
  bool in_introduced(char character) const;
  double weight(char character) const;
  State& state(char character);
  const State& state(char character) const;

  std::string introduced_;
  std::vector<State> states_ = std::vector<State>(kCourseSize);  // by course place
  std::deque<Counted> window_;  // the last kWindow since the newest came in, oldest first
  int newest_answers_ = 0;
  std::deque<Draw> queued_;
};

}  // namespace history::course
