#pragma once

#include <cstdint>
#include <vector>

#include "pc/machine_time.h"
#include "pc/port_event.h"

namespace grouptrainer {

// One sounded tone as the stamped port writes give it: the speaker on from `start` to `end`
// with channel 2 at `divider`.
struct Tone {
  pc::Nanoseconds start = 0;
  pc::Nanoseconds end = 0;
  std::uint32_t divider = 0;

  pc::Nanoseconds length() const { return end - start; }
  friend bool operator==(const Tone&, const Tone&) = default;
};

// The tones of a stream of timer and speaker port writes. A tone still on at the end of the
// stream is left out.
std::vector<Tone> tones_of(const std::vector<pc::PortEvent>& events);

}  // namespace grouptrainer
