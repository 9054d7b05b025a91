#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "grouptrainer/console/console.h"
#include "grouptrainer/console/key_code.h"
#include "grouptrainer/console/speaker.h"
#include "grouptrainer/trainer/keyer.h"
#include "grouptrainer/trainer/random_draw.h"
#include "history/trainer_log.h"
#include "pc/machine_fwd.h"

namespace grouptrainer {

// The group trainer, as one object over a machine: the three start-up questions, the help
// screen, then the key-driven loop of learn and practice modes until Alt-X. Its settings over
// time and the characters it sounds go to `log`.
class GroupTrainerProgram {
 public:
  // Sends with the program's own timing, or with the standard timing on request; the screens
  // are the same with both.
  explicit GroupTrainerProgram(pc::Machine& machine, TimingStyle style = TimingStyle::design,
                               history::TrainerLog log = history::TrainerLog());
  // Runs the program from start to end; returns its exit status (0 after Alt-X, 1 after a
  // break).
  int run();

 private:
  void start_up();
  void ask_wpm_rate();
  void ask_char_rate();
  void ask_frequency();
  void run_loop();
  // One key: the key table, the rate rule, the status line and, in learn mode, the character.
  void handle_key(KeyCode key);
  void learn_character(KeyCode key);
  void send_practice_character();
  // The character's dots and dashes, each with its element gap, in the timing asked for.
  void sound_pattern(std::int16_t index);
  // Before a character on the text area: from row 24 the text area scrolls up one row.
  void make_room();
  // A row-24 prompt; gives the reply's value.
  // A row-24 prompt's reply; none when it is out of range.
  std::optional<std::int16_t> ask_setting(std::string_view prompt, std::int16_t value);
  void change_char_rate();
  void change_wpm_rate();
  void change_frequency();
  void show_status();
  // Tells the history the setting as it is now.
  void log_setting();

  Speaker speaker_;
  Console console_;
  std::unique_ptr<Keyer> keyer_;  // chosen once, by the timing style
  RandomDraw random_;
  history::TrainerLog log_;

  std::int16_t wpm_rate_ = 0;
  std::int16_t char_rate_ = 0;
  std::int16_t frequency_ = 0;
  std::int16_t group_ = 0;
  bool previous_groups_ = false;
  bool practice_mode_ = false;
  std::int16_t group_position_ = 0;
};

}  // namespace grouptrainer
