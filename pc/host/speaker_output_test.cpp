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
    audio::SoundFileWriter wav(path, audio::SoundFileFormat::wav);
    std::ostringstream notices;
    {
      SpeakerOutput output(machine, {{}, {&wav}, driver}, notices, "trainer");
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
  // A stamped change leaves for the device within 25 ms: the latency heard, less the device's
  // buffer playing ahead of it.
  EXPECT_LE(
      run.stats.configured_latency - audio::time_of_sample(SpeakerOutput::kDeviceBufferSamples),
      milliseconds(25));
  ASSERT_GE(run.wav.size(), 4800u);
  if (run.stats.late_changes == 0) {
    EXPECT_EQ(run.wav, run.from_stamps);
  }
}

// Exact whatever the load: a late wake-up of the main flow stamps the tone's end later, so the
// tone is measured against its own stamps, not against the length asked for.
TEST(SpeakerOutput, WhileTheMachineIsPausedTheDeviceTakesNothingAndTheToneGoesOnAfterwards) {
  const std::string path = temp_wav();
  HostMachine machine({});
  PortEventLog log;
  machine.add_port_listener(&log);
  SpeakerOutput::Stats on_pause, before_resume, at_end;
  Nanoseconds clock_on_pause = 0, clock_before_resume = 0;
  {
    audio::SoundFileWriter wav(path, audio::SoundFileFormat::wav);
    std::ostringstream notices;
    {
      SpeakerOutput output(machine, {{}, {&wav}, "dummy"}, notices, "trainer");
      ASSERT_TRUE(output.has_device());
      // A 200 ms tone, paused 50 ms into it for a while.
      machine.out(port::kTimerControl, 0xB6);
      machine.out(port::kTimerChannel2, 0x33);
      machine.out(port::kTimerChannel2, 0x04);
      machine.out(port::kSpeakerControl, 0x03);
      const Nanoseconds start = machine.now();  // at or after the tone's stamp
      machine.sleep_until(start + milliseconds(50));
      machine.pause();
      on_pause = output.stats();
      clock_on_pause = machine.real_now();
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      before_resume = output.stats();
      clock_before_resume = machine.real_now();
      machine.resume();
      machine.sleep_until(start + milliseconds(200));
      machine.out(port::kSpeakerControl, 0x00);
      machine.sleep_until(start + milliseconds(260));
      at_end = output.stats();
    }
    EXPECT_TRUE(wav.finish());
  }
  // While paused the clock stood still and the device took nothing: no callback counted, none
  // ran dry. Afterwards it took samples again.
  EXPECT_EQ(clock_before_resume, clock_on_pause);
  EXPECT_EQ(before_resume.callbacks, on_pause.callbacks);
  EXPECT_EQ(before_resume.underruns, on_pause.underruns);
  EXPECT_GT(at_end.callbacks, before_resume.callbacks);

  // On the machine's time axis (the WAV) the tone is whole: as long as its stamps say, which is
  // the 200 ms asked for (or more, if the main flow woke late), the pause left out.
  const std::vector<std::int16_t> samples = wav_samples(path);
  std::filesystem::remove(path);
  const auto loud_span = [](const std::vector<std::int16_t>& s) -> std::ptrdiff_t {
    const auto loud = [](std::int16_t v) { return v > 1000 || v < -1000; };
    const auto first = std::find_if(s.begin(), s.end(), loud);
    const auto last = std::find_if(s.rbegin(), s.rend(), loud);
    return first == s.end() ? 0 : std::distance(first, last.base());
  };
  const std::vector<std::int16_t> from_stamps = audio::render_port_events(
      log.events(), audio::time_of_sample(static_cast<std::int64_t>(samples.size())));
  const std::ptrdiff_t stamped = loud_span(from_stamps);
  EXPECT_GE(stamped, static_cast<std::ptrdiff_t>(0.2 * audio::kSampleRate) - 1);
  // A write that reached the renderer after its time (counted) lands where it was rendered.
  if (at_end.late_changes == 0) {
    EXPECT_EQ(loud_span(samples), stamped);
    EXPECT_EQ(samples, from_stamps);
  }
}

std::size_t thread_count() {
  return static_cast<std::size_t>(
      std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                    std::filesystem::directory_iterator()));
}

// Where a driver starts but finds no device (ALSA on a machine without a sound card), or no
// driver starts at all, audio is shut down completely: no thread of it is left running.
TEST(SpeakerOutput, WithoutADeviceNoAudioThreadIsLeft) {
  for (const std::string driver : {"alsa", "no-such-driver"}) {
    HostMachine machine({});
    const std::size_t before = thread_count();
    std::ostringstream notices;
    SpeakerOutput output(machine, {{}, {}, driver}, notices, "trainer");
    if (output.has_device()) continue;  // this machine has a sound card
    EXPECT_EQ(thread_count(), before) << driver;
    EXPECT_NE(notices.str().find("no audio device"), std::string::npos) << driver;
  }
}

}  // namespace
}  // namespace pc::host
