#pragma once

// For tests and benchmarks: sessions of the real copying drill on the simulated machine,
// answered as they go by a learner, and recorded in a real history file. The learner hears each
// character as the program tells the history it sends it, and its keys are typed at the times it
// chooses after the character's sound.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pc/keystroke.h"
#include "pc/machine_time.h"
#include "pc/time_of_day.h"

namespace copydrill {

// How a learner answers a character: keys, each this long after the end of its sound.
struct Reply {
  struct Key {
    pc::Nanoseconds after = 0;
    pc::Keystroke key;
  };
  std::vector<Key> keys;
};

class Learner {
 public:
  virtual ~Learner() = default;
  // The character just sent (its letter on the screen when `shown`), its sound lasting `sound`,
  // at `now_ms` on the session's wall clock.
  virtual Reply reply(char character, bool shown, pc::Nanoseconds sound, std::int64_t now_ms) = 0;
  // Once each round has ended, at `now_ms`.
  virtual void round_ended(std::int64_t /*now_ms*/) {}
};

// The keys of a reply: the right one `after` the sound, or a wrong one first.
pc::Keystroke answer_key(char character);
Reply right_after(char character, pc::Nanoseconds after);
Reply wrong_then_right(char character, char wrong, pc::Nanoseconds after);

// A learner for tests: every answer right, 0.3 s after the sound, but where `mistakes` says
// otherwise: for the character, the key typed first (then the right one).
class SteadyLearner : public Learner {
 public:
  std::map<char, char> mistakes;
  // Counted answers (not shown) wrong at the first try, by their number from 1.
  std::function<bool(int)> wrong_at = [](int) { return false; };
  Reply reply(char character, bool shown, pc::Nanoseconds sound, std::int64_t now_ms) override;

 private:
  int counted_ = 0;
};

struct SessionSettings {
  std::filesystem::path history;
  std::int64_t wall_clock_ms = 0;  // the session's start, Unix time
  bool course = true;
  bool reset = false;
  int wpm = 20;
  int characters = 20;  // in each round
  // Rounds are begun until this much machine time has passed, or this many are done (0: no
  // count); then the program is left.
  pc::Nanoseconds length = pc::seconds(600);
  int rounds = 0;
  pc::TimeOfDay clock{12, 0, 0, 0};  // seeds each round's draw
};

struct SessionResult {
  int status = 0;     // the program's exit status; -1 when the run was stopped
  std::string drawn;  // every character sent, in order
  std::string shown;  // '1' where it was sent shown, '0' where not
  int rounds = 0;
  std::vector<std::string> screen;  // the rows of the last round's summary (rows from 0)
  std::string title;                // what the program last had the title say
  std::vector<std::string> rows_at_round_start;  // rows 1 and 2 as each round begins
  std::string not_recorded;                      // what the history could not keep, if anything
};

// One session: the title skipped, then rounds at `wpm` of `characters` each, every character
// answered by `learner`, until `length` has passed.
SessionResult run_session(Learner& learner, const SessionSettings& settings);

}  // namespace copydrill
