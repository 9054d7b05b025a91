/*
 * Loads a whole WAV file into memory and steps through its chunks until the samples are found. The
 * "fmt " chunk has to come before "data", because its channel count and sample width decide how
 * the data is cut into frames. Every refusal comes back as an empty optional, without a reason.
 */
#include "tests/support/wav_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace proof {

namespace {

std::uint32_t little_endian(const unsigned char* bytes, int count) {
  std::uint32_t value = 0;
  // Starts from the last byte so that the first ends up lowest: 0x22 0x56 gives 0x5622, which is
  // 22050.
  for (int i = count - 1; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace

std::optional<WavSound> read_wav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in),
                                         std::istreambuf_iterator<char>()};
  if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
      std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
    return std::nullopt;
  }
  WavSound sound;
  int channels = 0;
  int bits = 0;
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    const unsigned char* chunk = bytes.data() + at;
    std::size_t size = little_endian(chunk + 4, 4);
    const std::size_t body = at + 8;
    // A writer that died may leave a data size of zero or past the end: take what is there.
    if (std::memcmp(chunk, "data", 4) == 0 && (size == 0 || body + size > bytes.size())) {
      size = bytes.size() - body;
    }
    if (body + size > bytes.size()) break;
    if (std::memcmp(chunk, "fmt ", 4) == 0 && size >= 16) {
      const unsigned format = little_endian(bytes.data() + body, 2);
      // 0xFFFE is the extensible form, which sox writes for some files.
      if (format != 1 && format != 0xFFFE) return std::nullopt;
      channels = static_cast<int>(little_endian(bytes.data() + body + 2, 2));
      sound.sample_rate = static_cast<int>(little_endian(bytes.data() + body + 4, 4));
      bits = static_cast<int>(little_endian(bytes.data() + body + 14, 2));
    } else if (std::memcmp(chunk, "data", 4) == 0) {
      if (channels < 1 || bits != 16) return std::nullopt;
      const std::size_t frame = 2 * static_cast<std::size_t>(channels);
      sound.samples.reserve(size / frame);
      // Reads two bytes but steps a whole frame, so only the first channel is kept. An incomplete
      // last frame is dropped: 10 bytes of stereo give 2 samples.
      for (std::size_t i = body; i + frame <= body + size; i += frame) {
        sound.samples.push_back(static_cast<std::int16_t>(little_endian(bytes.data() + i, 2)));
      }
      return sound;
    }
    // Chunks start at even offsets, so a body of 3 bytes is followed by one pad byte.
    at = body + size + (size & 1);
  }
  return std::nullopt;
}

}  // namespace proof
