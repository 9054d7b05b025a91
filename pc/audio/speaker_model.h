#pragma once

#include <cstdint>
#include <optional>

#include "pc/machine_time.h"
#include "pc/pit.h"
#include "pc/port_event.h"

namespace pc::audio {

// Tones above this render as silence: the rest divisor 2 (about 597 kHz) and the group
// trainer's gap tone (about 18 kHz) are meant to be unheard.
inline constexpr std::int64_t kHighestAudibleHz = 16'000;

constexpr bool is_audible_divisor(std::uint32_t divisor) {
  return divisor > 0 && static_cast<std::int64_t>(divisor) * kHighestAudibleHz >= kTimerClockHz;
}

// What the speaker does from `time` on: a square wave of kTimerClockHz / divisor Hz, or
// silence when divisor is 0.
struct SpeakerChange {
  Nanoseconds time = 0;
  std::uint32_t divisor = 0;

  friend bool operator==(const SpeakerChange&, const SpeakerChange&) = default;
};

// The speaker as the timer and port 61h drive it: it sounds while channel 2 runs as a
// square-wave generator with a loaded divisor and bits 0 (gate) and 1 (data) of port 61h are
// both set. Other counter modes give pulses, not tones, and are taken as silence.
class SpeakerModel {
 public:
  enum class Report {
    // What is heard: inaudible divisors are silence, and a new divisor while sounding takes
    // over at the end of the half cycle under way, as the timer loads it.
    heard,
    // What the program played, for reading port events back as tones: every divisor loaded
    // while the speaker is on, inaudible or repeated ones too, from the write that loads it.
    played,
  };

  explicit SpeakerModel(Report report = Report::heard) : report_(report) {}

  // Takes one port write, in the order the machine performed them. Returns the speaker's new
  // state when what is heard (or played) changes.
  std::optional<SpeakerChange> write(const PortEvent& event);

  // The divisor being heard (or played), 0 when silent.
  std::uint32_t audible_divisor() const { return audible_; }

 private:
  std::uint32_t current_divisor() const;
  Nanoseconds end_of_half_cycle(Nanoseconds t) const;

  const Report report_;
  Pit pit_;
  std::uint8_t speaker_control_ = 0;
  std::uint32_t audible_ = 0;
  Nanoseconds run_start_ = 0;  // the square wave's current run of half cycles starts here
};

}  // namespace pc::audio
