#include "pc/audio/speaker_model.h"

#include "pc/ports.h"

namespace pc::audio {

std::optional<SpeakerChange> SpeakerModel::write(const PortEvent& event) {
  if (event.port == port::kSpeakerControl) {
    speaker_control_ = event.value;
  } else if (event.port >= port::kTimerChannel0 && event.port <= port::kTimerControl) {
    pit_.write(event.port, event.value);
  } else {
    return std::nullopt;
  }
  const std::uint32_t now = current_divisor();
  if (now == audible_) return std::nullopt;
  audible_ = now;
  return SpeakerChange{event.time, now};
}

std::uint32_t SpeakerModel::current_divisor() const {
  const std::uint8_t both = kSpeakerGate | kSpeakerData;
  if ((speaker_control_ & both) != both) return 0;
  const Pit::Channel& tone = pit_.channel(2);
  // Modes 3 and 7 are the square-wave generator; after a mode byte the output holds still
  // until a divisor is loaded.
  if ((tone.mode & 3) != 3 || !tone.loaded) return 0;
  return is_audible_divisor(tone.divisor) ? tone.divisor : 0;
}

}  // namespace pc::audio
