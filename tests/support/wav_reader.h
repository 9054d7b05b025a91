#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace proof {

// 16-bit PCM sound read back from a WAV file (ours, or one that sox or another program wrote).
struct WavSound {
  int sample_rate = 0;
  std::vector<std::int16_t> samples;  // the first channel
};

// Walks the RIFF chunks for "fmt " and "data"; nothing for a file that is not 16-bit PCM.
std::optional<WavSound> read_wav(const std::string& path);

}  // namespace proof
