// grouptrainer on the host machine, learn mode, playing to a PulseAudio null sink of its own:
// from a key reaching the type-ahead buffer to
//   - the stamp of its speaker-on write (the program's own share),
//   - the first write of its sound leaving for the server,
//   - the tone's onset as the sink plays it (its monitor recorded: the first sample above 1000
//     of the 6553 peak, on the steady clock by the recording's reads: what the sink mixed, a
//     little before the sink's own clock says it is played).
// Beside them the figures before the stream went prompt for a key, and the best peers, from
// issue 31's run on the same kind of sink.
//   learn_key_latency_bench [keys] [square|soft]   (default 200 square)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "grouptrainer/trainer/group_trainer_program.h"
#include "pc/host/host_machine.h"
#include "pc/host/sound/pulse_sink.h"
#include "pc/host/sound/speaker_output.h"
#include "pc/port_event.h"
#include "pc/testing/pulse_null_sink.h"
#include "pc/testing/sink_recording.h"

namespace {

using Clock = std::chrono::steady_clock;

// The stamp of each speaker-on write.
class SpeakerOnTimes : public pc::PortListener {
 public:
  void on_port_write(const pc::PortEvent& event) override {
    if (event.port != 0x61 || (event.value & 3) != 3) return;
    std::lock_guard lock(mutex_);
    times_.push_back(event.time);
  }
  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return times_.size();
  }
  pc::Nanoseconds at(std::size_t i) const {
    std::lock_guard lock(mutex_);
    return times_[i];
  }

 private:
  mutable std::mutex mutex_;
  std::vector<pc::Nanoseconds> times_;
};

// Onsets of the tones recorded (sample index), a tone's zero crossings bridged.
std::vector<std::size_t> onsets(const std::vector<std::int16_t>& samples) {
  std::vector<std::size_t> found;
  std::size_t last_loud = 0;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (samples[i] > -1000 && samples[i] < 1000) continue;
    if (found.empty() || i - last_loud > 96) found.push_back(i);
    last_loud = i;
  }
  return found;
}

void print_figures(const char* what, std::vector<double> ms, const char* before) {
  if (ms.empty()) {
    std::printf("  %-38s none measured\n", what);
    return;
  }
  std::sort(ms.begin(), ms.end());
  const auto at = [&](double q) {
    return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))];
  };
  std::printf("  %-38s min %6.2f  median %6.2f  p99 %6.2f  max %6.2f ms  (%zu)   before: %s\n",
              what, ms.front(), at(0.5), at(0.99), ms.back(), ms.size(), before);
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int presses = argc > 1 ? std::atoi(argv[1]) : 200;
  const bool soft = argc > 2 && std::strcmp(argv[2], "soft") == 0;
  const std::string order = argc > 3 ? argv[3] : "";
  const bool after_client = order == "after";
  const bool recorder_later = order == "recorder-later";
  pc::PulseNullSink sink;
  if (!sink.ok()) {
    std::printf("no PulseAudio null sink: %s\n", sink.why_not().c_str());
    return 0;
  }
  for (const auto& [name, value] : sink.client_environment())
    setenv(name.c_str(), value.c_str(), 1);
  std::optional<pc::SinkRecording> recording;
  const auto start_recording = [&] {
    recording.emplace(sink.server(), pc::PulseNullSink::kMonitor);
    if (!recording->ok()) {
      std::printf("%s\n", recording->why_not().c_str());
      std::exit(0);
    }
  };
  if (!recorder_later) start_recording();

  if (after_client) {
    // Another client's stream on the server first: a second of noise, then it goes.
    if (std::system("head -c 96000 /dev/urandom | pacat --raw --rate=48000 --channels=1 "
                    "--format=s16le") != 0)
      std::printf("pacat failed\n");
  }
  SpeakerOnTimes speaker_on;
  std::atomic<pc::host::HostMachine*> shared{nullptr};
  std::atomic<bool> ended{false};
  // The program's main flow is the thread that builds the machine.
  std::thread program_flow([&] {
    pc::host::HostMachine machine({});
    machine.add_port_listener(&speaker_on);
    shared = &machine;
    grouptrainer::GroupTrainerProgram program(machine);
    program.run();
    machine.remove_port_listener(&speaker_on);
    ended = true;
    while (shared.load() != nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (shared.load() == nullptr) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  pc::host::HostMachine& machine = *shared;
  std::ostringstream notices;
  pc::host::SpeakerOutput::Options options;
  options.sound.tone = soft ? pc::audio::ToneShape::soft : pc::audio::ToneShape::square;
  options.driver = "pulseaudio";
  auto output = std::make_unique<pc::host::SpeakerOutput>(machine, options, notices, "bench");
  const auto* stream = dynamic_cast<const pc::host::PulseSink*>(output->device());
  if (stream == nullptr) {
    std::printf("no stream on the null sink: %s", notices.str().c_str());
    return 1;
  }
  for (int i = 0; i < 50; ++i) {
    const pc::Nanoseconds ahead = stream->stats().server_ahead;
    if (ahead >= 0 && ahead < pc::milliseconds(30)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }

  if (recorder_later) start_recording();
  const pc::Keystroke enter{13, pc::scan::kEnter};
  for (const char c : std::string("20")) machine.type_key(pc::printable_key(c));
  machine.type_key(enter);
  for (const char c : std::string("20")) machine.type_key(pc::printable_key(c));
  machine.type_key(enter);
  for (const char c : std::string("700")) machine.type_key(pc::printable_key(c));
  machine.type_key(enter);
  machine.type_key(enter);  // past the help screen
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  // E lasts 120 ms with its gap at 20 wpm; keys come 150 to 250 ms apart, at random phases.
  std::mt19937 random(1);
  std::vector<double> stamp_ms, sent_ms;
  std::vector<Clock::time_point> typed_at;
  for (int i = 0; i < presses; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(150'000 + random() % 100'000));
    const std::size_t before = speaker_on.count();
    const std::uint64_t sent_before = stream->stats().sound_sent_at;
    const pc::Nanoseconds typed = machine.real_now();
    typed_at.push_back(Clock::now());
    machine.type_key(pc::printable_key('e'));
    while (speaker_on.count() == before)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    stamp_ms.push_back(static_cast<double>(speaker_on.at(before) - typed) / 1e6);
    for (int wait = 0; wait < 500 && stream->stats().sound_sent_at == sent_before; ++wait)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    const std::uint64_t sent = stream->stats().sound_sent_at;
    const auto typed_us = static_cast<double>(
        std::chrono::duration_cast<std::chrono::microseconds>(typed_at.back().time_since_epoch())
            .count());
    if (sent != sent_before) sent_ms.push_back((static_cast<double>(sent) - typed_us) / 1e3);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto stats = output->stats();
  const auto stream_stats = stream->stats();
  const auto heard = recording->stop();
  machine.type_key(pc::alt_letter_key('x'));
  while (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  output.reset();
  shared = nullptr;
  program_flow.join();

  // Each key's tone: the first onset after the key.
  std::vector<double> sink_ms;
  const auto found = onsets(heard);
  std::size_t next = 0;
  for (const Clock::time_point key : typed_at) {
    const auto time_of = [&](std::size_t sample) { return recording->time_of(sample); };
    while (next < found.size() && time_of(found[next]) < key) ++next;
    if (next == found.size()) break;
    sink_ms.push_back(ms_between(key, time_of(found[next])));
  }
  std::printf("first keys:");
  for (std::size_t i = 0; i < 8 && i < sink_ms.size(); ++i) std::printf(" %.1f", sink_ms[i]);
  std::printf(" ms\n");
  std::printf("learn mode, %d keys of E at 20 wpm, %s tone, on a PulseAudio null sink\n", presses,
              soft ? "soft" : "square");
  print_figures("key to the stamp of its tone", stamp_ms, "0.02-0.07 ms");
  print_figures("key to its sound leaving for the server", sent_ms, "11-22 ms (README)");
  print_figures("key to the tone's onset on the sink", sink_ms,
                "26.7-27.5 ms; best peers 10.4 ms (console trainer), < 2 ms (command-line keyer)");
  std::printf(
      "  latency configured %.1f ms, prompt %.1f ms (went prompt %llu times); %llu late "
      "writes, %llu blocks short of samples, %llu server underflows\n",
      static_cast<double>(stats.configured_latency) / 1e6,
      static_cast<double>(stats.prompt_latency) / 1e6,
      static_cast<unsigned long long>(stats.prompt_starts),
      static_cast<unsigned long long>(stats.late_changes),
      static_cast<unsigned long long>(stats.underruns),
      static_cast<unsigned long long>(stream_stats.underflows));
}
