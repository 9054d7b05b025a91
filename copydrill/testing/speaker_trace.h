#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pc/port_event.h"

namespace copydrill {

// Reads timer and speaker port events back as lines "<fast tick> <what>", for tests: "timer N"
// (channel 0 loaded), "mode B6", "speaker on|off", "divisor N" (channel 2 loaded). Ticks count
// from the first event; a time off the fast-tick grid is shown as "<tick>+<ns>ns".
std::vector<std::string> speaker_trace(const std::vector<pc::PortEvent>& events);

// The channel 2 divisors played, in the order loaded (heard or not: the speaker model as
// played), each with the fast ticks it sounded for (until the next load or the speaker going
// off).
using ToneList = std::vector<std::pair<int, std::int64_t>>;
ToneList sounded_tones(const std::vector<pc::PortEvent>& events);

}  // namespace copydrill
