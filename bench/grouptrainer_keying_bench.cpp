// Practice keying on the host machine: whether the stamped tone edges keep to the 10 ms grid
// over a run (no drift), and how late the main flow wakes against each deadline; with
// "--stress", while every core is kept busy by a load the bench starts (Debian's stress, one
// worker a core). Says whether the system granted real-time scheduling. The keying is played on
// a PulseAudio null sink of the bench's own (the default device without one): the writes that
// reached the renderer after their time are the edges heard off their stamps.
//   grouptrainer_keying_bench [seconds] [--stress]   (default 10; an hour: 3600)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "grouptrainer/console/speaker.h"
#include "grouptrainer/testing/tone_trace.h"
#include "grouptrainer/trainer/character_set.h"
#include "grouptrainer/trainer/design_keyer.h"
#include "grouptrainer/trainer/design_timing.h"
#include "grouptrainer/trainer/random_draw.h"
#include "pc/host/host_machine.h"
#include "pc/host/sound/speaker_output.h"
#include "pc/testing/port_event_log.h"
#include "pc/testing/pulse_null_sink.h"

int main(int argc, char** argv) {
  using namespace grouptrainer;
  const double run_seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  const bool stress = argc > 2 && std::string(argv[2]) == "--stress";
  pid_t load = -1;
  if (stress) {
    const std::string workers = std::to_string(std::thread::hardware_concurrency());
    load = fork();
    if (load == 0) {
      execlp("stress", "stress", "--cpu", workers.c_str(), "--quiet", static_cast<char*>(nullptr));
      _exit(127);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (waitpid(load, nullptr, WNOHANG) == load) {
      std::printf("stress is missing (scripts/deps installs it): no load\n");
      load = -1;
    } else {
      std::printf("load: stress --cpu %s\n", workers.c_str());
    }
    std::fflush(stdout);  // before the sound server's own fork
  }
  pc::PulseNullSink sink;
  if (sink.ok()) {
    for (const auto& [name, value] : sink.client_environment())
      setenv(name.c_str(), value.c_str(), 1);
  }
  pc::host::HostMachine machine({});
  std::ostringstream notices;
  std::optional<pc::host::SpeakerOutput> output(
      std::in_place, machine, pc::host::SpeakerOutput::Options{}, notices, "bench");
  std::printf("sound on %s\n", sink.ok() ? "a PulseAudio null sink" : "the default device");
  std::printf("real-time scheduling of the timer thread %s\n",
              machine.realtime() ? "granted" : "not granted: ordinary threads");
  pc::PortEventLog log;
  machine.add_port_listener(&log);
  Speaker speaker(machine);

  // 120 wpm: 10 ms elements, the most edges a second the trainer makes.
  const Spacing spacing = compute_spacing(120, 120);
  const DesignTiming timing{compute_unit(120), spacing.word_gap, spacing.char_gap};
  DesignKeyer keyer(speaker);
  keyer.set_rates(120, 120);
  keyer.set_frequency(700);
  RandomDraw random;
  random.seed_random(1);
  std::vector<pc::Nanoseconds> wake_lateness;
  std::int64_t counts = 0;
  const pc::Nanoseconds start = machine.now();
  const auto length = static_cast<pc::Nanoseconds>(run_seconds * 1e9);
  for (int i = 0; machine.real_now() - start < length; ++i) {
    const std::string_view pattern = patterns[static_cast<std::size_t>(random.draw_index(7, true))];
    keyer.send_pattern(pattern);
    keyer.keep_character_pause();
    wake_lateness.push_back(machine.real_now() - speaker.last_deadline());
    for (const char symbol : pattern) counts += (symbol == '-' ? 4 : 2) * timing.unit;
    counts += (timing.char_gap - 1) * timing.unit;
    if (i % 5 == 4) {
      keyer.keep_group_pause();
      counts += (timing.word_gap - timing.char_gap - 1) * timing.unit;
    }
  }
  machine.remove_port_listener(&log);
  machine.sleep_until(machine.now() + pc::milliseconds(100));
  const auto sound = output->stats();
  output.reset();
  if (load > 0) {
    kill(-load, SIGTERM);
    kill(load, SIGTERM);
    waitpid(load, nullptr, 0);
  }

  const std::vector<Tone> tones = tones_of(log.events());
  const pc::Nanoseconds first = tones.front().start;
  std::size_t off_grid = 0;
  for (const Tone& tone : tones) {
    if ((tone.start - first) % kCountLength != 0 || (tone.end - first) % kCountLength != 0)
      ++off_grid;
  }
  const pc::Nanoseconds drift = speaker.last_deadline() - (first + counts * kCountLength);
  std::sort(wake_lateness.begin(), wake_lateness.end());
  const auto at = [&](double q) {
    return static_cast<double>(wake_lateness[static_cast<std::size_t>(
               q * static_cast<double>(wake_lateness.size() - 1))]) /
           1e3;
  };
  std::printf("tones: %zu over %.1f s at 120 wpm\n", tones.size(), run_seconds);
  std::printf("tone edges off the 10 ms grid: %zu\n", off_grid);
  // What the sound can absorb: a write later than the render window sounds late.
  const auto late = std::count_if(wake_lateness.begin(), wake_lateness.end(), [](auto lateness) {
    return lateness > pc::host::SpeakerOutput::kEventWindow;
  });
  std::printf("characters ended by a wake-up later than the %lld ms render window: %lld of %zu\n",
              static_cast<long long>(pc::host::SpeakerOutput::kEventWindow / 1'000'000),
              static_cast<long long>(late), wake_lateness.size());
  std::printf("end against the sum of the durations: %lld ns\n", static_cast<long long>(drift));
  std::printf(
      "edges heard off their stamps (writes after the render window): %llu of %zu "
      "(before: 6 characters in 227 under stress)\n",
      static_cast<unsigned long long>(sound.late_changes), 2 * tones.size());
  std::printf(
      "main flow wake-up after a character's deadline: median %.0f us, p99 %.0f us, "
      "max %.0f us\n",
      at(0.5), at(0.99), at(1.0));
  return 0;
}
