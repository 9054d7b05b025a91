#pragma once

namespace copydrill {

// What the console needs of the tone player: its warning tones and stopping the sound.
class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  // frequency in Hz (19 or more) or 0 for a rest; duration in fast ticks (1 to 65535).
  virtual void queue_tone(int frequency, int duration) = 0;
  // Silences the speaker at once and drops everything queued. Safe at interrupt time.
  virtual void stop_sound() = 0;
};

}  // namespace copydrill
