/*
 * Checks read_wav against files made on the spot: one from SoundFileWriter, one laid out byte by
 * byte, and one that is plain text, plus a path that does not exist. Each test that makes a file
 * closes it before reading it and deletes it afterwards.
 */
#include "tests/support/wav_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "pc/audio/files/sound_file_writer.h"

namespace proof {
namespace {

// The process id keeps test runs going on at the same time apart; within one process, each test
// must pass a different name.
std::filesystem::path temp_file(const char* name) {
  return std::filesystem::temp_directory_path() /
         (std::string(name) + "_" + std::to_string(::getpid()) + ".wav");
}

TEST(WavReader, ReadsBackWhatTheWriterWrote) {
  const auto path = temp_file("wav_reader_ours");
  const std::vector<std::int16_t> samples = {0, 1, -1, 32767, -32768, 1234};
  {
    pc::audio::SoundFileWriter writer(path.string(), pc::audio::SoundFileFormat::wav);
    writer.write(samples);
    ASSERT_NO_THROW(writer.finish());
  }
  const auto sound = read_wav(path.string());
  // Removed before the assertions, since a failing ASSERT returns from the test at once.
  std::filesystem::remove(path);
  ASSERT_TRUE(sound.has_value());
  EXPECT_EQ(sound->sample_rate, 48000);
  EXPECT_EQ(sound->samples, samples);
}

TEST(WavReader, SkipsOtherChunksAndTakesTheFirstChannel) {
  const auto path = temp_file("wav_reader_stereo");
  {
    std::ofstream out(path, std::ios::binary);
    // Writes the low `bytes` bytes of `value`, lowest first as RIFF wants: 22050 (0x5622) in 4
    // bytes gives 22 56 00 00.
    const auto put = [&](std::uint32_t value, int bytes) {
      for (int i = 0; i < bytes; ++i) out.put(static_cast<char>(value >> (8 * i) & 0xFF));
    };
    out << "RIFF";
    // The RIFF size counts all that follows it: "WAVE", then each chunk's 8-byte header and body,
    // with the pad byte, 56 in all.
    put(4 + 8 + 16 + 8 + 3 + 1 + 8 + 8, 4);
    out << "WAVEfmt ";
    put(16, 4);
    put(1, 2);
    put(2, 2);
    put(22050, 4);
    put(22050 * 4, 4);
    put(4, 2);
    put(16, 2);
    out << "LIST";
    put(3, 4);
    out << "abc";
    out.put(0);  // the pad byte of an odd chunk
    out << "data";
    put(8, 4);
    // Two stereo frames, left before right: (7, -1) and (-16, 5), so the first channel is 7, -16.
    for (const std::uint32_t v : {7u, 0xFFFFu, 0xFFF0u, 5u}) put(v, 2);
  }
  const auto sound = read_wav(path.string());
  std::filesystem::remove(path);
  ASSERT_TRUE(sound.has_value());
  EXPECT_EQ(sound->sample_rate, 22050);
  EXPECT_EQ(sound->samples, (std::vector<std::int16_t>{7, -16}));
}

TEST(WavReader, RefusesWhatIsNotAWav) {
  EXPECT_FALSE(read_wav("/nonexistent/sound.wav").has_value());
  const auto path = temp_file("wav_reader_text");
  std::ofstream(path) << "not a riff file at all";
  EXPECT_FALSE(read_wav(path.string()).has_value());
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace proof
