#pragma once

namespace pc::audio {

// How the speaker signal is turned into sound.
enum class ToneShape {
  square,  // the speaker's own square wave, band-limited
  soft,    // a sine of the same pitch with raised-cosine edges of about 5 ms
};

inline constexpr int kDefaultVolumePercent = 20;

struct SoundSettings {
  ToneShape tone = ToneShape::square;
  int volume_percent = kDefaultVolumePercent;  // peak level, 0 to 100 % of full scale
};

}  // namespace pc::audio
