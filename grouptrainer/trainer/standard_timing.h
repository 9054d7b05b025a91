#pragma once

#include <cstdint>

#include "pc/machine_time.h"

namespace grouptrainer {

// The standard timing: the unit of the 50-unit word PARIS at the character speed, and for a
// character speed above the overall speed the standard Farnsworth spacing, where the gaps
// between characters and between words take the extra time in the proportion 3 to 7, so that
// words go at exactly the overall speed.
struct StandardTiming {
  pc::Nanoseconds unit = 0;             // 1200 / char_rate ms
  pc::Nanoseconds character_space = 0;  // end of a character's last element to the next one
  pc::Nanoseconds word_space = 0;       // the same after the last character of a group
};

// Contract: both are valid rates (checked; std::invalid_argument otherwise).
StandardTiming compute_standard_timing(std::int16_t char_rate, std::int16_t wpm_rate);

// The tone generator's divider whose pitch is nearest to `frequency` Hz (33 Hz and up).
std::uint16_t standard_divider(std::uint16_t frequency);

}  // namespace grouptrainer
