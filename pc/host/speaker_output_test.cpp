#include "pc/host/speaker_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "pc/audio/render_events.h"
#include "pc/audio/sample_clock.h"
#include "pc/ports.h"
#include "pc/testing/port_event_log.h"

namespace pc::host {
namespace {

std::string temp_wav() {
  return (std::filesystem::temp_directory_path() /
          ("speaker_output_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav"))
      .string();
}

std::vector<std::int16_t> wav_samples(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
  std::vector<std::int16_t> samples;
  for (std::size_t i = 44; i + 1 < b.size(); i += 2)
    samples.push_back(static_cast<std::int16_t>(b[i] | (b[i + 1] << 8)));
  return samples;
}

void play_two_notes(HostMachine& machine) {
  Nanoseconds t = machine.now();
  for (int note = 0; note < 2; ++note) {
    machine.out(port::kTimerControl, 0xB6);
    machine.out(port::kTimerChannel2, 0x33);
    machine.out(port::kTimerChannel2, 0x04);
    machine.out(port::kSpeakerControl, machine.in(port::kSpeakerControl) | 0x03);
    t += milliseconds(30);
    machine.sleep_until(t);
    machine.out(port::kSpeakerControl, machine.in(port::kSpeakerControl)&0xFC);
    t += milliseconds(20);
    machine.sleep_until(t);
  }
}

// Runs two notes through a SpeakerOutput on `driver`; returns its figures and what it said.
struct OutputRun {
  SpeakerOutput::Stats stats;
  std::string notices;
  std::vector<std::int16_t> wav;
  std::vector<std::int16_t> from_stamps;
};

OutputRun run_on(const std::string& driver) {
  OutputRun run;
  const std::string path = temp_wav();
  HostMachine machine({});
  PortEventLog log;
  machine.add_port_listener(&log);
  {
    audio::WavWriter wav(path);
    std::ostringstream notices;
    {
      SpeakerOutput output(machine, {{}, &wav, driver}, notices, "trainer");
      play_two_notes(machine);
      run.stats = output.stats();
    }
    EXPECT_TRUE(wav.finish());
    run.notices = notices.str();
  }
  run.wav = wav_samples(path);
  run.from_stamps = audio::render_port_events(
      log.events(), audio::time_of_sample(static_cast<std::int64_t>(run.wav.size())));
  std::filesystem::remove(path);
  return run;
}

TEST(SpeakerOutput, WithoutADeviceRunsSilentSaysSoOnceAndStillWritesEverySample) {
  const OutputRun run = run_on("no-such-driver");
  EXPECT_FALSE(run.stats.device);
  EXPECT_EQ(run.notices.rfind("trainer: no audio device (", 0), 0u) << run.notices;
  EXPECT_EQ(std::count(run.notices.begin(), run.notices.end(), '\n'), 1);
  ASSERT_GE(run.wav.size(), 4800u);
  // The file is what the stamps say, to the sample (unless this machine was so loaded that a
  // write reached the renderer after its time, which is counted).
  if (run.stats.late_changes == 0) {
    EXPECT_EQ(run.wav, run.from_stamps);
  }
}

TEST(SpeakerOutput, OnADeviceTheStreamRunsAndTheWavIsStillWhatTheStampsSay) {
  const OutputRun run = run_on("dummy");
  EXPECT_TRUE(run.stats.device);
  EXPECT_EQ(run.notices, "");
  EXPECT_GT(run.stats.configured_latency, SpeakerOutput::kEventWindow);
  EXPECT_LE(run.stats.configured_latency, milliseconds(20));
  ASSERT_GE(run.wav.size(), 4800u);
  if (run.stats.late_changes == 0) {
    EXPECT_EQ(run.wav, run.from_stamps);
  }
}

TEST(SpeakerOutput, WhileTheMachineIsPausedTheDeviceTakesNothingAndTheToneGoesOnAfterwards) {
  const std::string path = temp_wav();
  HostMachine machine({});
  std::uint64_t underruns_before = 0;
  std::uint64_t underruns_after = 0;
  {
    audio::WavWriter wav(path);
    std::ostringstream notices;
    {
      SpeakerOutput output(machine, {{}, &wav, "dummy"}, notices, "trainer");
      ASSERT_TRUE(output.has_device());
      // A 200 ms tone, paused 50 ms into it for a while.
      machine.out(port::kTimerControl, 0xB6);
      machine.out(port::kTimerChannel2, 0x33);
      machine.out(port::kTimerChannel2, 0x04);
      const Nanoseconds start = machine.now();
      machine.out(port::kSpeakerControl, 0x03);
      machine.sleep_until(start + milliseconds(50));
      underruns_before = output.stats().underruns;
      machine.pause();
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      underruns_after = output.stats().underruns;
      machine.resume();
      machine.sleep_until(start + milliseconds(200));
      machine.out(port::kSpeakerControl, 0x00);
      machine.sleep_until(start + milliseconds(260));
    }
    EXPECT_TRUE(wav.finish());
  }
  // The device played silence without running dry: the stream waited with the machine.
  EXPECT_EQ(underruns_after, underruns_before);
  // On the machine's time axis (the WAV) the tone is whole: 200 ms.
  const std::vector<std::int16_t> samples = wav_samples(path);
  const auto loud = [](std::int16_t s) { return s > 1000 || s < -1000; };
  const auto first = std::find_if(samples.begin(), samples.end(), loud);
  const auto last = std::find_if(samples.rbegin(), samples.rend(), loud);
  ASSERT_NE(first, samples.end());
  const auto span = std::distance(first, last.base());
  EXPECT_NEAR(static_cast<double>(span), 0.2 * audio::kSampleRate, 48.0);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace pc::host
