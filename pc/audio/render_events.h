#pragma once

#include <cstdint>
#include <vector>

#include "pc/audio/sound_settings.h"
#include "pc/machine_time.h"
#include "pc/port_event.h"

namespace pc::audio {

// Renders a stream of port events (as a PortEventLog keeps them) into the samples that
// --wav would write, from machine time 0 up to `end`.
std::vector<std::int16_t> render_port_events(const std::vector<PortEvent>& events, Nanoseconds end,
                                             const SoundSettings& settings = {});

}  // namespace pc::audio
