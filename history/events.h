#pragma once

// What the programs tell the history, as plain values. Times are machine time in nanoseconds
// since the session began.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace history {

struct SessionStarted {
  std::string program;
  std::string version;
  std::int64_t wall_clock_ms = 0;  // Unix time when machine time was 0
};

// copydrill.
struct RoundStarted {
  std::int64_t at_ns = 0;
  double speed = 0;  // words per minute as typed
  double tempo = 0;
  double character_count = 0;
};

struct CharacterStarted {
  int number = 0;  // in the round, from 1
  char character = 0;
  bool shown = false;  // sent with its letter shown (the course bringing it in)
};

enum class Judgement { good, wrong, repeat, skip, ignored };

// One key read for the character being drilled.
struct KeyJudged {
  int code = 0;           // character code, or 256 + scan code for a key without one
  std::int64_t pass = 0;  // answer passes since the character's sound began, this one included
  Judgement judgement = Judgement::ignored;
};

struct RoundEnded {
  double good_count = 0;
  double bad_count = 0;
  double reaction_factor = 0;
  std::string rating;
};

// copydrill's course began: over the history's answers so far (`counts_record`), or again from
// nothing (--course-reset); `introduced` its first characters.
struct CourseStarted {
  std::string introduced;
  bool counts_record = false;
};

// The course brought in its next character.
struct CharacterIntroduced {
  char character = 0;
};

// grouptrainer.
enum class TrainerMode { learn, practice };

struct TrainerSetting {
  std::int16_t wpm_rate = 0;
  std::int16_t char_rate = 0;
  std::int16_t frequency = 0;
  std::int16_t group = 0;  // 0 to 7
  bool previous_groups = false;
  TrainerMode mode = TrainerMode::learn;
  friend bool operator==(const TrainerSetting&, const TrainerSetting&) = default;
};

// The loop began (change "start") or a setting changed.
struct SettingChanged {
  std::int64_t at_ns = 0;
  std::string change;
  TrainerSetting setting;
};

struct TrainerCharacter {
  std::int64_t at_ns = 0;
  bool sent = true;  // a practice character sent; false: a character typed in learn mode
  char character = 0;
};

// senddrill.
enum class SendKey { straight, iambic_a, iambic_b };

struct SendRoundStarted {
  std::int64_t at_ns = 0;
  double wpm = 0;  // the speed chosen, the sidetone's and the keyer's
  std::int16_t frequency = 0;
  SendKey key = SendKey::straight;
  std::string material;  // what was to be sent: "group 3", "weakest", "free"
};

// One character as the learner sent it: what was asked (0 in free sending), what the decoder read
// ("" for a pattern it does not know), and the key's marks and spaces in milliseconds.
struct CharacterSent {
  std::int64_t at_ns = 0;  // its first mark began
  char target = 0;
  std::string decoded;
  std::string pattern;            // '.' and '-', as read
  std::vector<double> marks_ms;   // each mark's length
  std::vector<double> spaces_ms;  // the spaces between its marks, one fewer than the marks
  double space_before_ms = 0;     // from the character before; 0 for the first of a line
  bool word_before = false;       // that space was read as a word space
};

struct SendRoundEnded {
  std::int64_t at_ns = 0;
  int sent = 0;   // characters asked for
  int right = 0;  // decoded as asked
  std::string rating;
};

// The program is ending: the last stretch of time ends here.
struct SessionEnded {
  std::int64_t at_ns = 0;
};

using Event = std::variant<RoundStarted, CharacterStarted, KeyJudged, RoundEnded, CourseStarted,
                           CharacterIntroduced, SettingChanged, TrainerCharacter, SendRoundStarted,
                           CharacterSent, SendRoundEnded, SessionEnded>;

// An event with the wall clock when it happened: machine time stands still while the program is
// paused (suspended, or its terminal too small), the day does not.
struct StampedEvent {
  std::int64_t wall_clock_ms = 0;  // Unix time
  Event event;
};

}  // namespace history
