/*
 * Models how a learner's grasp of each Morse character grows, fades and gets mixed up with similar
 * ones, and turns that into timed key presses. The constructor works out from the patterns how
 * hard each character is and which ones are its partners, those it can be mistaken for. For each
 * sending, reply takes the present chance from recognition, draws whether the answer is right, and
 * then has learn update the strength, the pair's separation and the list of recent places. State
 * is indexed by course place, and the random draws come from one seeded generator, so the same
 * seed and calls give the same replies.
 */
#include "copydrill/testing/learner_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "history/course/course_characters.h"

namespace copydrill {
namespace {

namespace course = history::course;

constexpr std::size_t kCloseTogether = 3;  // sendings

// A pattern as runs of like elements: ("...-") is three dots, one dash.
std::vector<std::pair<char, int>> runs_of(std::string_view pattern) {
  std::vector<std::pair<char, int>> runs;
  for (const char element : pattern) {
    if (!runs.empty() && runs.back().first == element) {
      ++runs.back().second;
    } else {
      runs.emplace_back(element, 1);
    }
  }
  return runs;
}

pc::Nanoseconds seconds_of(double seconds) {
  return static_cast<pc::Nanoseconds>(seconds * 1e9);
}

// For characters of the course only: a negative place would turn into a huge index here.
std::size_t place_of(char character) {
  return static_cast<std::size_t>(course::course_place(character));
}

}  // namespace

// Both patterns need the same sequence of runs, with exactly one run longer by exactly one
// element. S (...) and H (....) match; S and 5 (.....) differ by two; U (..-) and W (.--) differ
// in two runs. A character is not confusable with itself, since nothing differs.
bool ModelLearner::confusable(char a, char b) {
  const auto runs_a = runs_of(course::pattern_of(a));
  const auto runs_b = runs_of(course::pattern_of(b));
  if (runs_a.empty() || runs_a.size() != runs_b.size()) return false;
  int differing = 0;
  for (std::size_t i = 0; i < runs_a.size(); ++i) {
    if (runs_a[i].first != runs_b[i].first) return false;
    const int by = std::abs(runs_a[i].second - runs_b[i].second);
    if (by > 1) return false;
    differing += by;
  }
  return differing == 1;
}

ModelLearner::ModelLearner(std::uint32_t seed, const Parameters& parameters)
    : p_(parameters), random_(seed), partners_(course::kCourseOrder.size()) {
  // Difficulty is the strength scale in base, so a higher value means slower progress. A
  // one-element letter gets 4 + 2.5 = 6.5, a five-element digit 16.5, a six-element sign 4 + 15 +
  // 6 = 25.
  for (std::size_t i = 0; i < course::kCourseOrder.size(); ++i) {
    const char c = course::kCourseOrder[i];
    const bool sign = !(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9');
    // Longer patterns take more exposures; the signs, met least in text, more still.
    difficulty_[i] = 4 + 2.5 * static_cast<double>(course::pattern_of(c).size()) + (sign ? 6 : 0);
    for (std::size_t j = 0; j < course::kCourseOrder.size(); ++j) {
      if (confusable(c, course::kCourseOrder[j])) partners_[i].push_back(static_cast<int>(j));
    }
  }
}

double ModelLearner::strength_at(const Memory& memory, std::int64_t now_ms) const {
  if (!memory.heard) return 0;
  // A time before the last exposure counts as no time passed, so strength cannot grow by fading
  // backwards.
  const double hours =
      static_cast<double>(std::max<std::int64_t>(0, now_ms - memory.last_ms)) / 3'600'000.0;
  // The stored strength stays as it is; only learn writes it. With the default 48 hours, strength
  // 1 has a time constant of 48 * 2 = 96 hours, so after 96 hours about 0.37 of it is left.
  return memory.strength * std::exp(-hours / (p_.fade_hours * (1 + memory.strength)));
}

double ModelLearner::base(int place, std::int64_t now_ms) const {
  const auto i = static_cast<std::size_t>(place);
  // Strength equal to the difficulty gives 0.98 * (1 - 1/e), about 0.62; more strength approaches
  // 0.98 without passing it.
  return p_.best * (1 - std::exp(-strength_at(memory_[i], now_ms) / difficulty_[i]));
}

double ModelLearner::told_apart(int a, int b) const {
  return apart_[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
}

double ModelLearner::recognition(char character, std::int64_t now_ms) const {
  const int place = course::course_place(character);
  if (place < 0) return 0;
  double chance = base(place, now_ms);
  for (const int partner : partners_[static_cast<std::size_t>(place)]) {
    if (memory_[static_cast<std::size_t>(partner)].heard) {
      // By default a partner not told apart at all multiplies the chance by 0.88, one half told
      // apart by 0.94, one fully told apart by 1. Partners not yet heard cost nothing.
      chance *= 1 - p_.confusion * (1 - told_apart(place, partner));
    }
  }
  return chance;
}

bool ModelLearner::knows_all(std::int64_t now_ms, double level) const {
  for (const char c : course::kCourseOrder) {
    if (recognition(c, now_ms) < level) return false;
  }
  return true;
}

std::vector<std::pair<char, double>> ModelLearner::weakest(int n, std::int64_t now_ms) const {
  std::vector<std::pair<char, double>> all;
  for (const char c : course::kCourseOrder) all.emplace_back(c, recognition(c, now_ms));
  // Stable, so that characters of equal recognition stay in course order.
  std::stable_sort(all.begin(), all.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });
  all.resize(static_cast<std::size_t>(std::min<int>(n, static_cast<int>(all.size()))));
  return all;
}

void ModelLearner::learn(int place, double gain, bool right, std::int64_t now_ms) {
  // Attention: the characters heard and not yet got hold of share it.
  int unknown = 0;
  for (std::size_t i = 0; i < memory_.size(); ++i) {
    if ((memory_[i].heard || static_cast<int>(i) == place) &&
        base(static_cast<int>(i), now_ms) < 0.5) {
      ++unknown;
    }
  }
  // With the default attention of 8, one unknown character leaves 1 / 1.125, about 0.89 of the
  // gain, and eight leave half.
  const double share = 1 / (1 + unknown / p_.attention);
  Memory& memory = memory_[static_cast<std::size_t>(place)];
  // The fading up to now is settled before the gain is added, and it must be read before last_ms
  // is overwritten, or the time since the last exposure would be lost.
  memory.strength = strength_at(memory, now_ms) + gain * share;
  memory.last_ms = now_ms;
  memory.heard = true;
  if (right) {
    for (const int partner : partners_[static_cast<std::size_t>(place)]) {
      const bool close = std::find(recent_.begin(), recent_.end(), partner) != recent_.end();
      if (!close && !memory_[static_cast<std::size_t>(partner)].heard) continue;
      double& apart = apart_[static_cast<std::size_t>(place)][static_cast<std::size_t>(partner)];
      apart = std::min(1.0, apart + (close ? p_.contrast_gain : p_.apart_gain));
      // Written both ways round, because told_apart looks a pair up from either side.
      apart_[static_cast<std::size_t>(partner)][static_cast<std::size_t>(place)] = apart;
    }
  }
  // Added after the loop above, so recent_ there holds only the sendings before this one. Mistaken
  // sendings are remembered too.
  recent_.push_back(place);
  if (recent_.size() > kCloseTogether) recent_.erase(recent_.begin());
}

Reply ModelLearner::reply(char character, bool shown, pc::Nanoseconds sound, std::int64_t now_ms) {
  const int place = course::course_place(character);
  if (place < 0) return right_after(character, seconds_of(0.5));
  ++exposures_;
  std::uniform_real_distribution<double> uniform(0, 1);
  if (shown) {
    learn(place, p_.shown_gain, true, now_ms);
    return right_after(character, seconds_of(0.4 + 0.2 * uniform(random_)));
  }
  // Taken before learn, which would raise it with this very exposure.
  const double chance = recognition(character, now_ms);
  if (uniform(random_) < chance) {
    // The wait after the sound shrinks as the chance grows: 0.8 to 1.0 seconds at 0.5, 0.32 to
    // 0.52 at 0.98.
    const double reaction = 0.3 + 1.0 * (1 - chance) + 0.2 * uniform(random_);
    learn(place, p_.right_gain, true, now_ms);
    return right_after(character, seconds_of(reaction));
  }
  // Taken for another: most often a partner it has heard, else any character it has heard.
  std::vector<char> partners;
  for (const int partner : partners_[static_cast<std::size_t>(place)]) {
    if (memory_[static_cast<std::size_t>(partner)].heard) {
      partners.push_back(course::kCourseOrder[static_cast<std::size_t>(partner)]);
    }
  }
  std::vector<char> heard;
  for (const char c : course::kCourseOrder) {
    if (c != character && memory_[place_of(c)].heard) heard.push_back(c);
  }
  // Stays '#' when no other character has been heard yet.
  char guess = '#';
  if (!partners.empty() && uniform(random_) < 0.7) {
    // The draw is below 1, so the truncated index stays inside the list.
    guess =
        partners[static_cast<std::size_t>(uniform(random_) * static_cast<double>(partners.size()))];
  } else if (!heard.empty()) {
    guess = heard[static_cast<std::size_t>(uniform(random_) * static_cast<double>(heard.size()))];
  }
  // Then F9 and a second hearing: it is got, or skipped.
  const pc::Nanoseconds wrong_at = seconds_of(0.5 + 0.3 * uniform(random_));
  const pc::Nanoseconds repeat_at = wrong_at + seconds_of(0.3);
  const pc::Nanoseconds then = repeat_at + sound + seconds_of(0.6);
  // The second hearing succeeds at least half the time, yet it counts as a mistake below: less
  // gain, and no pair told apart.
  const bool got = uniform(random_) < std::max(chance, 0.5);
  learn(place, p_.mistaken_gain, false, now_ms);
  return {{{wrong_at, answer_key(guess)},
           {repeat_at, pc::function_key(9)},
           {then, got ? answer_key(character) : pc::function_key(10)}}};
}

}  // namespace copydrill
