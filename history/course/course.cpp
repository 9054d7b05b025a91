/*
 * Decides which characters a learner drills and which is sent next, from the answers it is given.
 * An answer feeds two tallies: the character's own recent results and due time, and a window over
 * the characters in the course that restarts with each newcomer. The first steers the weights of a
 * draw and can hold a newcomer back; the second tells when one may come in. A round calls
 * start_round first, then alternates draw and answered. Sendings queued in advance go out before
 * any weighted draw.
 */
#include "history/course/course.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "history/course/course_characters.h"

namespace history::course {
namespace {

// The median by nearest rank, as the report takes it.
std::optional<std::int64_t> median(std::vector<std::int64_t> values) {
  if (values.empty()) return std::nullopt;
  // An even count takes the lower middle value: 4 values give rank 2, index 1.
  const auto rank = static_cast<std::size_t>(std::ceil(0.5 * static_cast<double>(values.size())));
  const std::size_t index = std::max<std::size_t>(rank, 1) - 1;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(index),
                   values.end());
  return values[index];
}

// A character's own last answers: how many were right at the first try, and the median of
// their passes after the sound.
template <typename Recents>
std::pair<int, std::optional<std::int64_t>> tally(const Recents& recent) {
  int good = 0;
  std::vector<std::int64_t> lates;
  for (const auto& r : recent) {
    if (r.good) ++good;
    // Wrong and skipped answers carry no time, so the median covers the right ones alone and is
    // empty when there are none.
    if (r.late) lates.push_back(*r.late);
  }
  return {good, median(std::move(lates))};
}

std::optional<std::int64_t> late_of(const Answer& answer) {
  if (answer.first_try != FirstTry::good) return std::nullopt;
  // Negative when the answer came before the sound had ended, which still counts as within the
  // allowance.
  return answer.passes - sound_passes(answer.character, answer.tempo);
}

}  // namespace

Course Course::reset() {
  Course course;
  for (int i = 0; i < kStartingCharacters; ++i) {
    course.introduced_ += kCourseOrder[static_cast<std::size_t>(i)];
    course.show_if_new(kCourseOrder[static_cast<std::size_t>(i)]);
  }
  return course;
}

Course Course::begin(const Record& record) {
  Course course;
  // The own states come first because known reads them; the window must wait until introduced_ is
  // set, or in_introduced would turn every answer away.
  for (const Answer& answer : record.answers) course.count(answer);
  std::size_t known = 0;
  while (known < kCourseOrder.size() && course.known(kCourseOrder[known])) ++known;
  // With only '.' known the run is 1 and is raised to 2, so E comes in unknown and gets its shown
  // sendings.
  known = std::max<std::size_t>(known, kStartingCharacters);
  course.introduced_ = std::string(kCourseOrder.substr(0, known));
  for (const char character : course.introduced_) course.show_if_new(character);
  // Every answer of the record counts toward the next character.
  for (const Answer& answer : record.answers) course.count_since_newest(answer);
  return course;
}

Course::Course(const Record& record) : introduced_(record.introduced) {
  for (const Answer& answer : record.answers) count(answer);
  // Capped so that the subtraction below cannot wrap around when since_newest exceeds the answers
  // held.
  const std::size_t since = std::min(record.since_newest, record.answers.size());
  for (std::size_t i = record.answers.size() - since; i < record.answers.size(); ++i) {
    count_since_newest(record.answers[i]);
  }
  // A character whose last answer was taken for another is drawn with it again, first.
  std::vector<const Answer*> last(kCourseOrder.size(), nullptr);
  for (const Answer& answer : record.answers) {
    if (!answer.shown && in_course(answer.character)) {
      // Answers run oldest first, so a later one overwrites an earlier, and a confusion since put
      // right drops out.
      last[static_cast<std::size_t>(course_place(answer.character))] = &answer;
    }
  }
  std::vector<const Answer*> confused;
  for (const Answer* answer : last) {
    if (answer != nullptr && answer->taken_for != 0) confused.push_back(answer);
  }
  // The list arrives in course order; equal times keep that order.
  std::stable_sort(confused.begin(), confused.end(),
                   [](const Answer* a, const Answer* b) { return a->at_ms < b->at_ms; });
  for (const Answer* answer : confused) queue_pair(answer->taken_for, answer->character);
}

// The character must be in the course order: for another, course_place gives -1, which would
// become a huge index.
Course::State& Course::state(char character) {
  return states_[static_cast<std::size_t>(course_place(character))];
}

const Course::State& Course::state(char character) const {
  return states_[static_cast<std::size_t>(course_place(character))];
}

bool Course::in_introduced(char character) const {
  return character != 0 && introduced_.find(character) != std::string::npos;
}

void Course::count(const Answer& answer) {
  // A course character not yet introduced is counted here too, so begin can find it known and
  // start_round can skip its shown sendings.
  if (answer.shown || !in_course(answer.character)) return;
  State& s = state(answer.character);
  ++s.answers;
  const std::optional<std::int64_t> late = late_of(answer);
  s.recent.push_back({answer.first_try == FirstTry::good, late,
                      answer.taken_for == answer.character ? '\0' : answer.taken_for});
  if (s.recent.size() > static_cast<std::size_t>(kOwnAnswers)) s.recent.pop_front();
  // This test must precede the next branch, which dereferences late: it is set only for a good
  // first try.
  if (answer.first_try != FirstTry::good) {
    s.interval_ms = kLapseIntervalMs;
  } else if (answer.repeats > 0 || *late > kAllowancePasses) {
    // From 120000 ms this goes back to 60000; from 0 or 30000 the floor holds it at 30000.
    s.interval_ms = std::max(kLapseIntervalMs, s.interval_ms / 2);
  } else {
    s.interval_ms =
        s.interval_ms == 0 ? kFirstIntervalMs : std::min(kLongestIntervalMs, s.interval_ms * 2);
  }
  s.due_ms = answer.at_ms + s.interval_ms;
}

void Course::count_since_newest(const Answer& answer) {
  if (answer.shown || !in_introduced(answer.character)) return;
  window_.push_back({answer.first_try == FirstTry::good, late_of(answer)});
  if (window_.size() > static_cast<std::size_t>(kWindow)) window_.pop_front();
  // Not bounded by the window: it keeps rising after old answers have left there, until
  // start_round sets it to 0.
  if (!introduced_.empty() && answer.character == introduced_.back()) ++newest_answers_;
}

bool Course::known(char character) const {
  const State& s = state(character);
  if (s.recent.size() < static_cast<std::size_t>(kOwnAnswers)) return false;
  const auto [good, late] = tally(s.recent);
  // Scales 45 of 50 to ten answers in whole numbers: good * 50 >= 450 asks for 9 of 10.
  return good * kWindow >= kWindowGood * kOwnAnswers && late && *late <= kAllowancePasses;
}

bool Course::behind(char character) const {
  if (!in_course(character)) return false;
  const State& s = state(character);
  if (s.recent.size() < static_cast<std::size_t>(kOwnMinimum)) return false;
  const auto [good, late] = tally(s.recent);
  // The bound itself passes: 8 of 10 is not behind, 7 of 10 is.
  if (static_cast<double>(good) < kBehindBelow * static_cast<double>(s.recent.size())) return true;
  return late && *late > kAllowancePasses;
}

void Course::show_if_new(char character) {
  if (known(character)) return;
  for (int i = 0; i < kShownSendings; ++i) queued_.push_back({character, true});
}

void Course::queue_pair(char taken_for, char character) {
  // A taken_for of 0, no confusion, is turned away by in_introduced.
  if (!in_introduced(taken_for) || !in_introduced(character) || taken_for == character) return;
  // The same pair already waiting side by side is not queued twice. Writing i + 1 keeps the bound
  // from wrapping on an empty queue.
  for (std::size_t i = 0; i + 1 < queued_.size(); ++i) {
    if (!queued_[i].shown && queued_[i].character == taken_for &&
        queued_[i + 1].character == character) {
      return;
    }
  }
  queued_.push_back({taken_for, false});
  queued_.push_back({character, false});
}

Course::Progress Course::progress() const {
  Progress p;
  // Relies on introduced_ being the start of kCourseOrder, so that its length is the next
  // character's place.
  if (introduced_.size() < kCourseOrder.size()) p.next = kCourseOrder[introduced_.size()];
  std::vector<std::int64_t> lates;
  for (const Counted& c : window_) {
    ++p.answers;
    if (c.good) ++p.first_try_good;
    if (c.late) lates.push_back(*c.late);
  }
  p.median_late = median(lates);
  for (const char character : introduced_) {
    if (behind(character)) p.behind += character;
  }
  p.ready = p.next && p.answers >= kWindow && p.first_try_good >= kWindowGood && p.median_late &&
            *p.median_late <= kAllowancePasses && p.behind.empty();
  return p;
}

std::int64_t Course::due_at(char character) const {
  return in_course(character) ? state(character).due_ms : 0;
}

std::vector<char> Course::due(std::int64_t now_ms) const {
  std::vector<char> due;
  for (const char character : introduced_) {
    // A character never answered holds the smallest possible time, so it is due whatever the clock
    // reads and sorts first.
    if (state(character).due_ms <= now_ms) due.push_back(character);
  }
  std::stable_sort(due.begin(), due.end(),
                   [this](char a, char b) { return state(a).due_ms < state(b).due_ms; });
  return due;
}

double Course::weight(char character) const {
  const State& s = state(character);
  int good = 0;
  bool confused = false;
  for (const Recent& r : s.recent) {
    if (r.good) ++good;
    if (r.taken_for != 0) confused = true;
  }
  // S taken for H is stored under S, so H's share in the confusion is found only by searching the
  // other states.
  for (const State& other : states_) {
    for (const Recent& r : other.recent) confused = confused || r.taken_for == character;
  }
  // What it needs: more the more often its first try was wrong (a new one counts as half).
  const double miss = 1.0 - (good + 1.0) / (static_cast<double>(s.recent.size()) + 2.0);
  // Ten right of ten give a miss of 1/12 and a weight of 1.25, none of ten 3.75, and no answers
  // yet 2.5, before the factors below.
  double w = 1.0 + 3.0 * miss;
  if (character == introduced_.back() && newest_answers_ < kNewestAnswers) w *= kNewestWeight;
  if (confused) w *= kConfusedWeight;
  return w;
}

std::vector<Course::Weight> Course::weights(std::int64_t now_ms) const {
  const bool some_due = !due(now_ms).empty();
  std::vector<Weight> weights;
  for (const char character : introduced_) {
    const bool drawn = !some_due || state(character).due_ms <= now_ms;
    weights.push_back({character, drawn ? weight(character) : 0.0});
  }
  return weights;
}

std::optional<char> Course::start_round() {
  const Progress p = progress();
  if (!p.ready) return std::nullopt;
  const char character = *p.next;
  introduced_ += character;
  // Only the window and the newest count restart; the characters' own states carry over, so behind
  // still judges by older answers.
  window_.clear();
  newest_answers_ = 0;
  show_if_new(character);
  return character;
}

Course::Draw Course::draw(double r, std::int64_t now_ms) {
  if (!queued_.empty()) {
    const Draw next = queued_.front();
    queued_.pop_front();
    return next;
  }
  const std::vector<Weight> w = weights(now_ms);
  double total = 0;
  for (const Weight& each : w) total += each.weight;
  // Weights 1.25 and 3.75 total 5: r = 0.2 gives 1.0, inside the first; r = 0.5 gives 2.5, inside
  // the second.
  const double target = std::clamp(r, 0.0, 1.0) * total;
  double sum = 0;
  for (const Weight& each : w) {
    sum += each.weight;
    if (each.weight > 0 && target < sum) return {each.character, false};
  }
  // r below 1 never gets here but for rounding: the last drawn one.
  for (auto each = w.rbegin(); each != w.rend(); ++each) {
    if (each->weight > 0) return {each->character, false};
  }
  return {introduced_.front(), false};
}

void Course::answered(const Answer& answer) {
  count(answer);
  count_since_newest(answer);
  // The pair goes to the back of the queue, after sendings already waiting.
  if (!answer.shown) queue_pair(answer.taken_for, answer.character);
}

}  // namespace history::course
