// Practice keying on the host machine: whether the stamped tone edges keep to the 10 ms grid
// over a run (no drift), and how late the main flow wakes against each deadline.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "grouptrainer/console/speaker.h"
#include "grouptrainer/testing/tone_trace.h"
#include "grouptrainer/trainer/character_set.h"
#include "grouptrainer/trainer/keying.h"
#include "grouptrainer/trainer/random_draw.h"
#include "grouptrainer/trainer/timing.h"
#include "pc/host/host_machine.h"
#include "pc/testing/port_event_log.h"

int main(int argc, char** argv) {
  using namespace grouptrainer;
  const double run_seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
  pc::host::HostMachine machine({});
  pc::PortEventLog log;
  // The tones are rebuilt from these port writes after the run. log is destroyed before machine,
  // so it must be taken off the listeners first.
  machine.add_port_listener(&log);
  Speaker speaker(machine);

  // 120 wpm: 10 ms elements, the most edges a second the trainer makes.
  const Spacing spacing = compute_spacing(120, 120);
  const Timing timing{compute_unit(120), spacing.word_gap, spacing.char_gap};
  RandomDraw random;
  // A fixed seed draws the same patterns on each run.
  random.seed_random(1);
  std::vector<pc::Nanoseconds> wake_lateness;
  std::int64_t counts = 0;
  const pc::Nanoseconds start = machine.now();
  const auto length = static_cast<pc::Nanoseconds>(run_seconds * 1e9);
  for (int i = 0; machine.real_now() - start < length; ++i) {
    const std::string_view pattern = patterns[static_cast<std::size_t>(random.draw_index(7, true))];
    send_pattern(speaker, pattern, 700, timing.unit);
    keep_character_pause(speaker, timing);
    // How long after the scheduled end of the character's pause this thread is running again.
    wake_lateness.push_back(machine.real_now() - speaker.last_deadline());
    // A dash is 3 units and a dot 1, each with 1 unit of silence after it: .- adds 2 + 4 = 6
    // units. That last silence is already part of the character gap, hence char_gap - 1 below.
    for (const char symbol : pattern) counts += (symbol == '-' ? 4 : 2) * timing.unit;
    counts += (timing.char_gap - 1) * timing.unit;
    if (i % 5 == 4) {
      keep_group_pause(speaker, timing);
      // The silence after a group comes to 1 + (char_gap - 1) + (word_gap - char_gap - 1) =
      // word_gap - 1 units: with gaps of 7 and 3, 1 + 2 + 3 = 6.
      counts += (timing.word_gap - timing.char_gap - 1) * timing.unit;
    }
  }
  machine.remove_port_listener(&log);

  const std::vector<Tone> tones = tones_of(log.events());
  // The grid is anchored at the first tone, so set-up time before it is not taken for drift.
  const pc::Nanoseconds first = tones.front().start;
  std::size_t off_grid = 0;
  for (const Tone& tone : tones) {
    if ((tone.start - first) % kCountLength != 0 || (tone.end - first) % kCountLength != 0)
      ++off_grid;
  }
  // Positive when the last deadline lies after the sum of the nominal durations, negative when
  // before.
  const pc::Nanoseconds drift = speaker.last_deadline() - (first + counts * kCountLength);
  std::sort(wake_lateness.begin(), wake_lateness.end());
  const auto at = [&](double q) {
    return static_cast<double>(wake_lateness[static_cast<std::size_t>(
               q * static_cast<double>(wake_lateness.size() - 1))]) /
           1e3;
  };
  std::printf("tones: %zu over %.1f s at 120 wpm\n", tones.size(), run_seconds);
  std::printf("tone edges off the 10 ms grid: %zu\n", off_grid);
  std::printf("end against the sum of the durations: %lld ns\n", static_cast<long long>(drift));
  std::printf(
      "main flow wake-up after a character's deadline: median %.0f us, p99 %.0f us, "
      "max %.0f us\n",
      at(0.5), at(0.99), at(1.0));
  return 0;
}
