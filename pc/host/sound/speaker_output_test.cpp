#include "pc/host/sound/speaker_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>

#include "pc/audio/files/sound_file_sink.h"
#include "pc/audio/files/sound_file_writer.h"
#include "pc/audio/render_events.h"
#include "pc/audio/sample_clock.h"
#include "pc/host/sound/pulse_sink.h"
#include "pc/host/sound/sdl_sink.h"
#include "pc/ports.h"
#include "pc/testing/port_event_log.h"
#include "pc/testing/pulse_null_sink.h"
#include "pc/testing/sink_recording.h"
#include "pc/utf8.h"

namespace pc::host {
namespace {

// The SDL sink as the programs' module opens it.
std::unique_ptr<DeviceSink> open_sdl(DeviceFeed& feed, const std::string& driver) {
  return std::make_unique<SdlSink>(feed, driver);
}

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
    audio::SoundFileSink files({&wav}, audio::SoundFileSink::Batching::none);
    std::ostringstream notices;
    {
      SpeakerOutput output(machine, {{}, &files, driver, open_sdl}, notices, "trainer");
      play_two_notes(machine);
      run.stats = output.stats();
    }
    EXPECT_NO_THROW(wav.finish());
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

// The reason comes from the audio library, which has it from outside (here the driver's name):
// it is told as plain text, on the line and in the notice the front end shows.
TEST(SpeakerOutput, TheReasonForNoDeviceIsToldAsPlainText) {
  HostMachine machine({});
  std::ostringstream notices;
  const SpeakerOutput output(machine, {{}, nullptr, "no\x1b]0;owned\x07such\x9b", open_sdl},
                             notices, "trainer");
  ASSERT_FALSE(output.has_device());
  EXPECT_EQ(output.notice().rfind("no audio device (", 0), 0u) << output.notice();
  EXPECT_NE(output.notice().find("no\uFFFD]0;owned\uFFFDsuch\uFFFD"), std::string::npos)
      << output.notice();
  EXPECT_EQ(notices.str(), "trainer: " + output.notice() + "\n");
  EXPECT_EQ(output.notice(), printable_text(output.notice()));
}

TEST(SpeakerOutput, OnADeviceTheStreamRunsAndTheWavIsStillWhatTheStampsSay) {
  const OutputRun run = run_on("dummy");
  EXPECT_TRUE(run.stats.device);
  EXPECT_EQ(run.notices, "");
  EXPECT_GT(run.stats.configured_latency, SpeakerOutput::kEventWindow);
  // A stamped change leaves for the device within 25 ms: the latency heard, less the device's
  // buffer playing ahead of it.
  EXPECT_LE(run.stats.configured_latency - audio::time_of_sample(SdlSink::kDeviceBufferSamples),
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
    audio::SoundFileSink files({&wav}, audio::SoundFileSink::Batching::none);
    std::ostringstream notices;
    {
      SpeakerOutput output(machine, {{}, &files, "dummy", open_sdl}, notices, "trainer");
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
    EXPECT_NO_THROW(wav.finish());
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
    SpeakerOutput output(machine, {{}, nullptr, driver, open_sdl}, notices, "trainer");
    if (output.has_device()) continue;  // this machine has a sound card
    EXPECT_EQ(thread_count(), before) << driver;
    EXPECT_NE(notices.str().find("no audio device"), std::string::npos) << driver;
  }
}

// The tones of a recording: [first, end) of each loud run, a run's zero crossings bridged.
std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> tones_in(
    const std::vector<std::int16_t>& samples) {
  std::vector<std::pair<std::ptrdiff_t, std::ptrdiff_t>> tones;
  for (std::ptrdiff_t i = 0; i < std::ssize(samples); ++i) {
    if (samples[static_cast<std::size_t>(i)] > -1000 && samples[static_cast<std::size_t>(i)] < 1000)
      continue;
    if (!tones.empty() && i - tones.back().second < 48) {
      tones.back().second = i + 1;
    } else {
      tones.emplace_back(i, i + 1);
    }
  }
  return tones;
}

// A tone keyed from `at`; `at_once` writes its start to be heard at once, as a key's is.
void key(HostMachine& machine, Nanoseconds at, Nanoseconds length, bool at_once = false) {
  machine.sleep_until(at);
  machine.out(port::kTimerControl, 0xB6);
  machine.out(port::kTimerChannel2, 0x33);
  machine.out(port::kTimerChannel2, 0x04);
  if (at_once) {
    machine.out_heard_now(port::kSpeakerControl, 0x03);
  } else {
    machine.out(port::kSpeakerControl, 0x03);
  }
  machine.sleep_until(at + length);
  machine.out(port::kSpeakerControl, 0x00);
}

// Points this process's PulseAudio clients at `sink` (or sets their `environment`) while it
// lives, however the test ends.
class ClientsOf {
 public:
  explicit ClientsOf(const PulseNullSink& sink) : ClientsOf(sink.client_environment()) {}
  explicit ClientsOf(std::vector<std::pair<std::string, std::string>> environment)
      : environment_(std::move(environment)) {
    for (const auto& [name, value] : environment_) setenv(name.c_str(), value.c_str(), 1);
  }
  ~ClientsOf() {
    for (const auto& [name, value] : environment_) unsetenv(name.c_str());
  }
  ClientsOf(const ClientsOf&) = delete;
  ClientsOf& operator=(const ClientsOf&) = delete;

 private:
  const std::vector<std::pair<std::string, std::string>> environment_;
};

// This process's stderr into a file while it lives, or until stop() gives what was written.
class StderrCapture {
 public:
  StderrCapture()
      : path_(temp_wav() + ".stderr"), saved_(fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 0)) {
    const int file = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file >= 0) {
      dup2(file, STDERR_FILENO);
      close(file);
    }
  }
  ~StderrCapture() {
    stop();
    std::filesystem::remove(path_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string stop() {
    if (saved_ >= 0) {
      dup2(saved_, STDERR_FILENO);
      close(saved_);
      saved_ = -1;
    }
    std::ifstream in(path_);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  std::string path_;
  int saved_;
};

// A server that takes the connection and never answers: the stream's opening waits for it.
// While it waits, what another thread writes to stderr gets through; what libpulse says of a
// bad client configuration, as it reads it, is still muted.
TEST(SpeakerOutput, OpeningAPulseAudioStreamMutesOnlyTheLibrarysOwnCalls) {
  const std::filesystem::path directory = temp_wav() + ".d";
  std::filesystem::create_directories(directory);
  const std::string socket_path = (directory / "native").string();
  const int server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(server, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(socket_path.size(), sizeof address.sun_path);
  socket_path.copy(address.sun_path, socket_path.size());
  ASSERT_EQ(bind(server, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(server, 4), 0);
  const std::string config = (directory / "client.conf").string();
  std::ofstream(config) << "no-such-setting = 1\n";
  const ClientsOf clients({{"PULSE_SERVER", "unix:" + socket_path},
                           {"PULSE_CLIENTCONFIG", config},
                           {"PULSE_RUNTIME_PATH", directory.string()}});

  HostMachine machine({});
  std::ostringstream notices;
  StderrCapture capture;
  std::thread answerer([&] {
    // Once the client has said who it is (from libpulse's own thread, after the connecting
    // call) it waits for the server's answer: say something then, and hang up, so that it
    // gives up at once.
    pollfd waiting{server, POLLIN, 0};
    if (poll(&waiting, 1, 30000) != 1) return;
    const int connection = accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;
    pollfd spoken{connection, POLLIN, 0};
    if (poll(&spoken, 1, 30000) == 1) {
      const std::string line = "said by another thread\n";
      EXPECT_EQ(::write(STDERR_FILENO, line.data(), line.size()), std::ssize(line));
    }
    close(connection);
  });
  {
    const SpeakerOutput output(machine, {{}, nullptr, "pulseaudio", {}}, notices, "trainer");
    EXPECT_FALSE(output.has_device());
  }
  answerer.join();
  close(server);
  const std::string said = capture.stop();
  std::filesystem::remove_all(directory);
  EXPECT_NE(said.find("said by another thread"), std::string::npos) << said;
  EXPECT_EQ(said.find("no-such-setting"), std::string::npos) << said;
  EXPECT_NE(notices.str().find("no audio device"), std::string::npos) << notices.str();
}

// SDL's drivers print their probing (ALSA without a card does) while it opens the device: kept
// off stderr.
TEST(SpeakerOutput, OpeningThroughSdlKeepsItsProbingOffStderr) {
  HostMachine machine({});
  std::ostringstream notices;
  StderrCapture capture;
  { const SpeakerOutput output(machine, {{}, nullptr, "alsa", open_sdl}, notices, "trainer"); }
  EXPECT_EQ(capture.stop(), "");
}

// A null sink that had no stream renders silence far ahead, which it cannot take back: tones
// come once it has caught up with the stream's latency (waited for here, up to 5 s).
bool settled(const PulseSink& stream) {
  const auto caught_up = [&] {
    const Nanoseconds ahead = stream.stats().server_ahead;
    return ahead >= 0 && ahead < milliseconds(30);
  };
  for (int i = 0; i < 50 && !caught_up(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  return caught_up();
}

// On a sound server that plays at the real rate, what the server plays is recorded from its
// monitor. A tone after a long silence, which the stream spent asleep with silence written far
// ahead, is heard as exactly placed as one after a short gap: the gaps heard are the gaps
// stamped, and every tone is whole.
TEST(SpeakerOutput, OnAPulseAudioServerAToneAfterALongSilenceIsHeardOnItsStamp) {
  PulseNullSink sink;
  if (!sink.ok()) GTEST_SKIP() << sink.why_not();
  const ClientsOf clients(sink);
  SinkRecording recording(sink.server(), PulseNullSink::kMonitor);
  ASSERT_TRUE(recording.ok()) << recording.why_not();

  const std::string path = temp_wav();
  HostMachine machine({});
  PortEventLog log;
  machine.add_port_listener(&log);
  SpeakerOutput::Stats before_silence, after_silence, at_end;
  PulseSink::Stats stream_before_silence, stream_in_silence, stream_after_silence, stream_at_end;
  {
    audio::SoundFileWriter wav(path, audio::SoundFileFormat::wav);
    audio::SoundFileSink files({&wav}, audio::SoundFileSink::Batching::none);
    std::ostringstream notices;
    {
      SpeakerOutput output(machine, {{}, &files, "pulseaudio", {}}, notices, "trainer");
      const auto* stream = dynamic_cast<const PulseSink*>(output.device());
      ASSERT_NE(stream, nullptr) << notices.str();
      ASSERT_TRUE(settled(*stream)) << stream->stats().server_ahead;
      const SpeakerOutput::Stats at_start = output.stats();
      const Nanoseconds start = machine.now() + milliseconds(300);
      key(machine, start, milliseconds(50));
      machine.sleep_until(start + milliseconds(150));
      before_silence = output.stats();
      before_silence.samples_dropped = at_start.samples_dropped;
      before_silence.samples_inserted = at_start.samples_inserted;
      before_silence.samples_short = at_start.samples_short;
      stream_before_silence = stream->stats();
      // Longer than the silence written ahead, so the stream has written more of it.
      machine.sleep_until(start + milliseconds(990));
      stream_in_silence = stream->stats();
      key(machine, start + milliseconds(1000), milliseconds(50));
      after_silence = output.stats();
      stream_after_silence = stream->stats();
      key(machine, start + milliseconds(1080), milliseconds(50));
      machine.sleep_until(start + milliseconds(1400));
      at_end = output.stats();
      stream_at_end = stream->stats();
    }
    EXPECT_NO_THROW(wav.finish());
  }
  const std::vector<std::int16_t> heard = recording.stop();
  const std::vector<std::int16_t> samples = wav_samples(path);
  std::filesystem::remove(path);

  // Asleep through the silence: a few writes in 840 ms (the last of the first tone's, then a
  // few of silence), not one every period; the next tone was written over that silence.
  EXPECT_LT(stream_in_silence.writes - stream_before_silence.writes, 20u);
  EXPECT_GE(stream_after_silence.rewrites, stream_before_silence.rewrites + 1);

  const auto stamped = tones_in(samples);
  const auto played = tones_in(heard);
  ASSERT_EQ(stamped.size(), 3u);
  ASSERT_EQ(played.size(), 3u);
  // A server that ran dry, or a write that came after its time (a loaded machine), moves what
  // is heard; so does a step of the drift control, by its limit at most, and silence played
  // for want of samples while silent (a thread that woke late: the next tone comes that much
  // later, a fraction of a millisecond, until the drift control takes it back). Tones are never
  // cut or stretched: a block short of samples in a tone is written short.
  const bool undisturbed = at_end.late_changes == 0 && stream_at_end.underflows == 0;
  const std::ptrdiff_t slack = static_cast<std::ptrdiff_t>(
      at_end.samples_dropped - before_silence.samples_dropped + at_end.samples_inserted -
      before_silence.samples_inserted + at_end.samples_short - before_silence.samples_short);
  if (!undisturbed) GTEST_SKIP() << "the machine was too loaded to hear the tones undisturbed";
  for (std::size_t i = 0; i < 3; ++i) {
    const std::ptrdiff_t length = played[i].second - played[i].first;
    EXPECT_LE(std::abs(length - (stamped[i].second - stamped[i].first)), 2) << i;
  }
  for (std::size_t i = 1; i < 3; ++i) {
    const std::ptrdiff_t gap = played[i].first - played[i - 1].first;
    EXPECT_LE(std::abs(gap - (stamped[i].first - stamped[i - 1].first)), 2 + slack) << i;
  }
}

// A key's tone written to be heard at once makes the stream prompt: the silence before it is
// left out and it plays at the prompt latency, whole, and what follows on its deadlines keeps
// its place; after a while of silence the usual latency is back, and the next key goes prompt
// again. The file is still exactly what the stamps say.
TEST(SpeakerOutput, OnAPulseAudioServerAToneToBeHeardAtOnceGoesPromptAndKeepsItsEdges) {
  PulseNullSink sink;
  if (!sink.ok()) GTEST_SKIP() << sink.why_not();
  const ClientsOf clients(sink);
  SinkRecording recording(sink.server(), PulseNullSink::kMonitor);
  ASSERT_TRUE(recording.ok()) << recording.why_not();
  const std::string path = temp_wav();
  HostMachine machine({});
  PortEventLog log;
  machine.add_port_listener(&log);
  SpeakerOutput::Stats at_start, after_two, at_end;
  PulseSink::Stats stream_at_end;
  {
    audio::SoundFileWriter wav(path, audio::SoundFileFormat::wav);
    audio::SoundFileSink files({&wav}, audio::SoundFileSink::Batching::none);
    std::ostringstream notices;
    {
      SpeakerOutput output(machine, {{}, &files, "pulseaudio", {}}, notices, "trainer");
      const auto* stream = dynamic_cast<const PulseSink*>(output.device());
      ASSERT_NE(stream, nullptr) << notices.str();
      ASSERT_TRUE(settled(*stream)) << stream->stats().server_ahead;
      at_start = output.stats();
      const Nanoseconds start = machine.now() + milliseconds(300);
      key(machine, start, milliseconds(50), true);
      key(machine, start + milliseconds(100), milliseconds(50));  // on its deadline
      after_two = output.stats();
      key(machine, start + milliseconds(1000), milliseconds(50), true);
      machine.sleep_until(start + milliseconds(1300));
      at_end = output.stats();
      stream_at_end = stream->stats();
    }
    EXPECT_NO_THROW(wav.finish());
  }
  const std::vector<std::int16_t> heard = recording.stop();
  const std::vector<std::int16_t> samples = wav_samples(path);
  std::filesystem::remove(path);

  EXPECT_GT(at_end.prompt_latency, 0);
  EXPECT_LT(at_end.prompt_latency, at_end.configured_latency / 2);
  EXPECT_EQ(after_two.prompt_starts, at_start.prompt_starts + 1);
  EXPECT_EQ(at_end.prompt_starts, at_start.prompt_starts + 2);
  if (at_end.late_changes == 0) {
    EXPECT_EQ(samples,
              audio::render_port_events(log.events(), audio::time_of_sample(std::ssize(samples))));
  }
  const auto stamped = tones_in(samples);
  ASSERT_EQ(stamped.size(), 3u);
  // A loaded server may also take more ahead than it says, and the stream's own thread may
  // stall: a write comes too late for some of what it held (counted).
  if (at_end.late_changes != 0 || stream_at_end.underflows != 0 ||
      stream_at_end.rewrites_too_late != 0 || stream_at_end.sound_let_go != 0)
    GTEST_SKIP() << "the machine was too loaded to hear the tones undisturbed ("
                 << at_end.late_changes << " late writes, " << stream_at_end.underflows
                 << " underflows, " << stream_at_end.rewrites_too_late << " writes too late, "
                 << stream_at_end.sound_let_go << " stalls)";
  const auto played = tones_in(heard);
  ASSERT_EQ(played.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_LE(
        std::abs((played[i].second - played[i].first) - (stamped[i].second - stamped[i].first)), 2)
        << i << ": heard " << played[i].second - played[i].first << ", stamped "
        << stamped[i].second - stamped[i].first;
  }
  const std::ptrdiff_t slack =
      static_cast<std::ptrdiff_t>(after_two.samples_short - at_start.samples_short);
  EXPECT_LE(std::abs((played[1].first - played[0].first) - (stamped[1].first - stamped[0].first)),
            2 + slack);
}

// The voluntary context switches of this process's threads named `name`: the times they slept
// and were woken.
std::uint64_t wake_ups_of(const std::string& name) {
  std::uint64_t total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string line;
    if (!std::getline(comm, line) || line != name) continue;
    std::ifstream status(task.path() / "status");
    while (std::getline(status, line)) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0) total += std::stoull(line.substr(24));
    }
  }
  return total;
}

// In silence the stream sleeps: it writes silence far ahead, and the server's requests for
// more are as rare as its own ticks, so its thread wakes a few times a second, not every
// request of a short buffer (42 a second).
TEST(SpeakerOutput, OnAPulseAudioServerASilentStreamWakesAFewTimesASecond) {
  PulseNullSink sink;
  if (!sink.ok()) GTEST_SKIP() << sink.why_not();
  const ClientsOf clients(sink);
  HostMachine machine({});
  std::ostringstream notices;
  SpeakerOutput output(machine, {{}, nullptr, "pulseaudio", {}}, notices, "trainer");
  ASSERT_NE(dynamic_cast<const PulseSink*>(output.device()), nullptr) << notices.str();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const std::uint64_t before = wake_ups_of("threaded-ml");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  EXPECT_LE(wake_ups_of("threaded-ml") - before, 30u);
}

// A sound server that goes away (restarted, say) takes the sound with it, but nothing else: the
// run goes on at its time, the file still has every sample, and the end is prompt.
TEST(SpeakerOutput, WhenThePulseAudioServerGoesAwayTheRunGoesOnAndTheFileIsWhole) {
  std::optional<PulseNullSink> sink(std::in_place);
  if (!sink->ok()) GTEST_SKIP() << sink->why_not();
  const ClientsOf clients(*sink);
  const std::string path = temp_wav();
  HostMachine machine({});
  PortEventLog log;
  machine.add_port_listener(&log);
  {
    audio::SoundFileWriter wav(path, audio::SoundFileFormat::wav);
    audio::SoundFileSink files({&wav}, audio::SoundFileSink::Batching::none);
    std::ostringstream notices;
    {
      SpeakerOutput output(machine, {{}, &files, "pulseaudio", {}}, notices, "trainer");
      const auto* stream = dynamic_cast<const PulseSink*>(output.device());
      ASSERT_NE(stream, nullptr) << notices.str();
      const Nanoseconds start = machine.now();
      key(machine, start + milliseconds(50), milliseconds(50));
      sink.reset();
      key(machine, start + milliseconds(400), milliseconds(50));
      machine.sleep_until(start + milliseconds(600));
      // Written as the run goes, not only at the end.
      EXPECT_EQ(tones_in(wav_samples(path)).size(), 2u);
      const auto ended = std::chrono::steady_clock::now();
      output.abandon_device();
      EXPECT_LT(std::chrono::steady_clock::now() - ended, std::chrono::milliseconds(500));
    }
    EXPECT_NO_THROW(wav.finish());
  }
  const std::vector<std::int16_t> samples = wav_samples(path);
  std::filesystem::remove(path);
  EXPECT_EQ(tones_in(samples).size(), 2u);
  EXPECT_EQ(samples,
            audio::render_port_events(log.events(), audio::time_of_sample(std::ssize(samples))));
}

}  // namespace
}  // namespace pc::host
