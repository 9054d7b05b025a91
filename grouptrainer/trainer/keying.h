#pragma once

#include <cstdint>
#include <string_view>

#include "grouptrainer/console/speaker.h"
#include "grouptrainer/trainer/design_timing.h"
#include "grouptrainer/trainer/standard_timing.h"

namespace grouptrainer {

// Sounds a pattern of dots and dashes at `frequency`: a dot lasts `unit` counts, a dash three,
// and every element is followed by one unit of silence.
void send_pattern(Speaker& speaker, std::string_view pattern, std::int16_t frequency,
                  std::int16_t unit);

// The silence after a practice character: (char_gap - 1) units, which with the element gap
// ending the pattern makes char_gap units between characters.
void keep_character_pause(Speaker& speaker, const DesignTiming& timing);

// The further silence after the fifth character of a group: (word_gap - char_gap - 1) units,
// so the whole pause after a group is word_gap - 1 units.
void keep_group_pause(Speaker& speaker, const DesignTiming& timing);

// The same with the standard timing: the elements at the pitch nearest to `frequency` (below
// 33 Hz they make no sound and take no time, as above), and the pauses that complete the
// character space and the word space.
void send_pattern(Speaker& speaker, std::string_view pattern, std::int16_t frequency,
                  const StandardTiming& timing);
void keep_character_pause(Speaker& speaker, const StandardTiming& timing);
void keep_group_pause(Speaker& speaker, const StandardTiming& timing);

}  // namespace grouptrainer
