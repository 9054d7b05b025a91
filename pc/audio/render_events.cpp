/*
 * Replays a complete list of port events through one SpeakerSound, in list order, before rendering
 * everything in a single call.
 */
#include "pc/audio/render_events.h"

#include "pc/audio/sample_clock.h"
#include "pc/audio/speaker_sound.h"

namespace pc::audio {

std::vector<std::int16_t> render_port_events(const std::vector<PortEvent>& events, Nanoseconds end,
                                             const SoundSettings& settings) {
  SpeakerSound sound(settings);
  for (const PortEvent& event : events) sound.on_port_write(event);
  std::vector<std::int16_t> samples;
  // Rounds down: 30000 ns is 1.44 samples, giving 1.
  sound.render_until(sample_at_or_before(end), samples);
  return samples;
}

}  // namespace pc::audio
