#pragma once

#include <cstdint>
#include <string_view>

#include "grouptrainer/console/speaker.h"
#include "grouptrainer/trainer/design_timing.h"
#include "grouptrainer/trainer/keyer.h"

namespace grouptrainer {

// The program's own keying, in counts of 10 ms formed in 16 bits: a dot lasts one unit, a dash
// three, each at the speaker's pitch for the frequency (below 33 Hz silent and taking no time)
// and followed by one unit of silence. After a practice character (char_gap - 1) units, which with
// the element gap make char_gap units between characters; after the fifth character of a group
// (word_gap - char_gap - 1) more, so the whole pause after a group is word_gap - 1 units.
class DesignKeyer final : public Keyer {
 public:
  explicit DesignKeyer(Speaker& speaker) : speaker_(speaker) {}

  // The unit from the character rate, the spacing from both.
  void set_rates(std::int16_t char_rate, std::int16_t wpm_rate) override;
  // Only the spacing; the unit stays.
  void set_wpm_rate(std::int16_t wpm_rate) override;
  void set_frequency(std::int16_t frequency) override;

  void send_pattern(std::string_view pattern) override;
  void keep_character_pause() override;
  void keep_group_pause() override;

 private:
  Speaker& speaker_;
  std::int16_t char_rate_ = 0;
  std::uint16_t pitch_ = 0;
  DesignTiming timing_;
};

}  // namespace grouptrainer
