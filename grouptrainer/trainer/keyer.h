#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "grouptrainer/console/speaker.h"

namespace grouptrainer {

// Which timing the trainer sends with: the program's own (the default), or the standard timing
// that learners and decoders expect.
enum class TimingStyle { design, standard };

// Sends the characters on the speaker in one timing. The program tells it the rates and the
// frequency whenever they change, and both before the first character.
class Keyer {
 public:
  virtual ~Keyer() = default;

  // A new character rate, with the words-per-minute rate of the moment: the whole timing.
  // Contract: both are valid rates (checked; std::invalid_argument otherwise).
  virtual void set_rates(std::int16_t char_rate, std::int16_t wpm_rate) = 0;
  // A new words-per-minute rate alone: only what depends on it, with the last character rate.
  // Contract: a valid rate, after set_rates (checked; std::invalid_argument otherwise).
  virtual void set_wpm_rate(std::int16_t wpm_rate) = 0;
  // The frequency as typed; each timing makes its own pitch of it.
  virtual void set_frequency(std::int16_t frequency) = 0;

  // A character's dots and dashes, each followed by the one-unit element gap.
  virtual void send_pattern(std::string_view pattern) = 0;
  // The silence after a practice character, completing the space between characters.
  virtual void keep_character_pause() = 0;
  // The further silence after the last character of a group, completing the space between
  // groups.
  virtual void keep_group_pause() = 0;
};

// The keyer of `style`, sending on `speaker`, which must outlive it.
std::unique_ptr<Keyer> make_keyer(TimingStyle style, Speaker& speaker);

}  // namespace grouptrainer
