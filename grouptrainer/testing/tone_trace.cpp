#include "grouptrainer/testing/tone_trace.h"

#include "pc/ports.h"

namespace grouptrainer {

std::vector<Tone> tones_of(const std::vector<pc::PortEvent>& events) {
  constexpr std::uint8_t kOn = pc::kSpeakerGate | pc::kSpeakerData;
  std::vector<Tone> tones;
  std::uint32_t divider = 0;
  bool high_byte_next = false;
  std::uint8_t low_byte = 0;
  bool on = false;
  Tone current;
  for (const pc::PortEvent& event : events) {
    if (event.port == pc::port::kTimerControl) {
      high_byte_next = false;
    } else if (event.port == pc::port::kTimerChannel2) {
      if (high_byte_next) {
        divider = static_cast<std::uint32_t>(low_byte | (event.value << 8));
      } else {
        low_byte = event.value;
      }
      high_byte_next = !high_byte_next;
    } else if (event.port == pc::port::kSpeakerControl) {
      const bool now_on = (event.value & kOn) == kOn;
      if (now_on && !on) current = Tone{event.time, event.time, divider};
      if (!now_on && on) {
        current.end = event.time;
        tones.push_back(current);
      }
      on = now_on;
    }
  }
  return tones;
}

}  // namespace grouptrainer
