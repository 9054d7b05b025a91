/*
 * Checks the WAV bytes on disk, first for samples written directly and then for a simulated
 * machine's speaker. The small readers decode the file independently of the writer, so a mistake
 * in byte order or field position shows up as a mismatch. In the capture test, port writes go from
 * the machine through WavCapture into WavWriter, and the tone is then searched for in the samples
 * read back.
 */
#include "pc/audio/wav_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "pc/audio/wav_capture.h"
#include "pc/ports.h"
#include "pc/sim/sim_machine.h"
#include "pc/testing/tone_analysis.h"

namespace pc::audio {
namespace {

// The running test's name is part of the path, so tests that pass the same name still get separate
// files.
std::string temp_path(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          (name + "_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav"))
      .string();
}

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::uint32_t u32(const std::vector<std::uint8_t>& b, std::size_t at) {
  // Bytes promote to int, so the top one is cast first: shifted as an int, 0x80 or more would
  // reach the sign bit.
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) |
         (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

std::vector<std::int16_t> data_of(const std::vector<std::uint8_t>& b) {
  std::vector<std::int16_t> samples;
  // Samples start right after the 44-byte header.
  for (std::size_t i = 44; i + 1 < b.size(); i += 2)
    samples.push_back(static_cast<std::int16_t>(b[i] | (b[i + 1] << 8)));
  return samples;
}

TEST(WavWriter, Writes48kHz16BitMonoAndKeepsTheHeaderTrueAsItGoes) {
  const std::string path = temp_path("wav");
  // More than the 48,000 samples that trigger a header rewrite inside write(). The values climb
  // from -32768 to 17231, so both signs are covered.
  std::vector<std::int16_t> samples(50'000);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(static_cast<int>(i % 65536) - 32768);
  {
    WavWriter wav(path);
    ASSERT_TRUE(wav.ok());
    wav.write(samples);
    // A run that dies now still leaves a valid file of the first second.
    const auto early = read_file(path);
    // Read while the writer is still open: the size is there because the rewrite also flushes the
    // file.
    EXPECT_EQ(u32(early, 40), 2u * 50'000u);
    EXPECT_TRUE(wav.finish());
    // The second call finds the file closed and repeats the result.
    EXPECT_TRUE(wav.finish());
  }
  const auto bytes = read_file(path);
  ASSERT_EQ(bytes.size(), 44u + 100'000u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(u32(bytes, 4), 36u + 100'000u);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(u32(bytes, 20), 0x0001'0001u);  // PCM, mono
  EXPECT_EQ(u32(bytes, 24), 48'000u);
  EXPECT_EQ(u32(bytes, 28), 96'000u);
  EXPECT_EQ(u32(bytes, 32), 0x0010'0002u);  // 2 bytes a frame, 16 bits
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  EXPECT_EQ(data_of(bytes), samples);
  std::filesystem::remove(path);
}

TEST(WavWriter, AFileThatCannotBeCreatedIsReported) {
  WavWriter wav("/nonexistent-directory/x.wav");
  EXPECT_FALSE(wav.ok());
  EXPECT_FALSE(wav.finish());
}

TEST(WavCapture, ASimulatedRunRendersItsSpeakerToTheFile) {
  // A tone keyed at the very start of the run is as whole as one keyed later.
  for (const int start_ms : {0, 20}) {
    const std::string path = temp_path("capture");
    sim::SimMachine machine;
    {
      WavWriter wav(path);
      WavCapture capture({}, wav);
      machine.add_port_listener(&capture);
      machine.sleep_until(milliseconds(start_ms));
      machine.out(port::kTimerControl, 0xB6);
      // Low byte, then high byte, in the order the control word 0xB6 sets: 0x0433 is a divisor of
      // 1075.
      machine.out(port::kTimerChannel2, 0x33);
      machine.out(port::kTimerChannel2, 0x04);
      // Sets the timer gate and speaker bits and keeps the port's other bits as they were.
      machine.out(port::kSpeakerControl, machine.in(port::kSpeakerControl) | 0x03);
      machine.sleep_until(milliseconds(start_ms + 60));
      machine.out(port::kSpeakerControl, 0x00);
      machine.sleep_until(milliseconds(3000));
      // The machine outlives the capture, so its pointer to the listener has to go before this
      // block ends.
      machine.remove_port_listener(&capture);
      EXPECT_TRUE(capture.finish(machine.now()));
    }
    const auto samples = data_of(read_file(path));
    EXPECT_GE(samples.size(), 3u * 48'000u);
    // The threshold is half the peak level at the default volume.
    const auto tones = find_tones(samples, kDefaultVolumePercent / 100.0 * 32767 / 2);
    ASSERT_EQ(tones.size(), 1u) << start_ms;
    // At 48 samples a millisecond, a start at 20 ms is expected at sample 960 and the end at 3840.
    EXPECT_NEAR(tones[0].on, 48.0 * start_ms, 1.0) << start_ms;
    EXPECT_NEAR(tones[0].off, 48.0 * (start_ms + 60), 1.0) << start_ms;
    std::filesystem::remove(path);
  }
}

}  // namespace
}  // namespace pc::audio
