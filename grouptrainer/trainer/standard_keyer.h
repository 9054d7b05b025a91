#pragma once

#include <cstdint>
#include <string_view>

#include "grouptrainer/console/speaker.h"
#include "grouptrainer/trainer/keyer.h"
#include "grouptrainer/trainer/standard_timing.h"

namespace grouptrainer {

// The standard keying: the elements of the standard unit at the pitch nearest to the frequency
// (below 33 Hz they make no sound and take no time; their element gaps do), and the pauses that
// complete the character space and the word space.
class StandardKeyer final : public Keyer {
 public:
  explicit StandardKeyer(Speaker& speaker) : speaker_(speaker) {}

  void set_rates(std::int16_t char_rate, std::int16_t wpm_rate) override;
  void set_wpm_rate(std::int16_t wpm_rate) override;
  void set_frequency(std::int16_t frequency) override;

  void send_pattern(std::string_view pattern) override;
  void keep_character_pause() override;
  void keep_group_pause() override;

 private:
  Speaker& speaker_;
  std::int16_t char_rate_ = 0;
  bool audible_ = false;
  std::uint16_t divider_ = 0;
  StandardTiming timing_;
};

}  // namespace grouptrainer
