#include "pc/audio/render_events.h"

#include "pc/audio/sample_clock.h"
#include "pc/audio/speaker_sound.h"

namespace pc::audio {

std::vector<std::int16_t> render_port_events(const std::vector<PortEvent>& events, Nanoseconds end,
                                             const SoundSettings& settings) {
  // From a lookahead before time 0, so a tone keyed at time 0 is whole; those samples are dropped.
  const std::int64_t lead = SpeakerSound::lookahead_for(settings);
  SpeakerSound sound(settings, -lead);
  for (const PortEvent& event : events) sound.on_port_write(event);
  std::vector<std::int16_t> samples;
  sound.render_until(sample_at_or_before(end), samples);
  samples.erase(samples.begin(),
                samples.begin() + std::min(static_cast<std::ptrdiff_t>(lead),
                                           static_cast<std::ptrdiff_t>(samples.size())));
  return samples;
}

}  // namespace pc::audio
