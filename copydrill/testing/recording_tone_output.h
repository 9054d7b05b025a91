#pragma once

#include <vector>

#include "copydrill/console/base/tone_output.h"

namespace copydrill {

// For tests: remembers the tones asked for and the stops, and plays nothing.
class RecordingToneOutput : public ToneOutput {
 public:
  struct Tone {
    int frequency;
    int duration;
    friend bool operator==(const Tone&, const Tone&) = default;
  };

  void queue_tone(int frequency, int duration) override { tones.push_back({frequency, duration}); }
  void stop_sound() override { ++stops; }

  std::vector<Tone> tones;
  int stops = 0;
};

}  // namespace copydrill
