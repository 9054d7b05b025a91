/*
 * Rebuilds tones from port writes by feeding each one to a speaker model and watching its divisor,
 * where 0 means silence.
 */
#include "grouptrainer/testing/tone_trace.h"

#include "pc/audio/speaker_model.h"

namespace grouptrainer {

std::vector<Tone> tones_of(const std::vector<pc::PortEvent>& events) {
  std::vector<Tone> tones;
  pc::audio::SpeakerModel speaker(pc::audio::SpeakerModel::Report::played);
  bool on = false;
  Tone current;
  for (const pc::PortEvent& event : events) {
    const auto change = speaker.write(event);
    if (!change) continue;
    // A change of divisor while sounding closes one tone and opens the next at the same time.
    if (on) {
      current.end = event.time;
      tones.push_back(current);
    }
    on = change->divisor != 0;
    if (on) current = Tone{event.time, event.time, change->divisor};
  }
  return tones;
}

}  // namespace grouptrainer
