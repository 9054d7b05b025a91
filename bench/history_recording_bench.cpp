// Recording the history beside the timing that must not move: how late copydrill's 10 ms answer
// passes end, and how late grouptrainer's practice keying wakes after each character, without
// and with a recorder, in alternating stretches of one run. Keys arrive every 20 ms while the
// drill waits, each recorded as a wrong answer, so the recorder commits 50 times a second.
#include <unistd.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "copydrill/drill/answer_loop.h"
#include "copydrill/drill/drill_parts.h"
#include "grouptrainer/console/speaker.h"
#include "grouptrainer/trainer/character_set.h"
#include "grouptrainer/trainer/design_keyer.h"
#include "grouptrainer/trainer/random_draw.h"
#include "history/file_recorder.h"
#include "history/trainer_log.h"
#include "pc/host/host_machine.h"

namespace {

// The host machine, noting how late each sleep of the main flow ends against its deadline.
class LatenessMachine : public pc::host::HostMachine {
 public:
  LatenessMachine() : HostMachine(pc::MachineConfig{}) {}
  // Lateness is the real time after the base sleep returns minus the deadline, so a positive value
  // is a late wake-up, in nanoseconds. Only sleeps made while noting is on are kept, which leaves
  // the drill's set-up out of the figures.
  void sleep_until(pc::Nanoseconds deadline) override {
    HostMachine::sleep_until(deadline);
    if (noting) lateness.push_back(real_now() - deadline);
  }
  bool noting = false;
  std::vector<pc::Nanoseconds> lateness;
};

// Gathers the wakes of one case over its stretches. print() sorts them in place, so it belongs
// after the last stretch, once the order of arrival no longer matters.
struct Figures {
  std::vector<pc::Nanoseconds> lateness;
  void print(const char* what, const char* how) {
    std::sort(lateness.begin(), lateness.end());
    // Takes the value at rank q of the sorted list, rounding the rank down: with 101 values, 0.5
    // gives index 50 and 0.99 gives index 99. It needs at least one value, since size() - 1 is
    // unsigned. The division turns nanoseconds into microseconds.
    const auto at = [&](double q) {
      return static_cast<double>(
                 lateness[static_cast<std::size_t>(q * static_cast<double>(lateness.size() - 1))]) /
             1e3;
    };
    const auto over_1ms = std::count_if(lateness.begin(), lateness.end(),
                                        [](pc::Nanoseconds l) { return l > 1'000'000; });
    std::printf(
        "%-28s %-15s %6zu wakes: median %5.0f us, p99 %6.0f us, max %6.0f us, "
        "over 1 ms: %ld\n",
        what, how, lateness.size(), at(0.5), at(0.99), at(1.0), static_cast<long>(over_1ms));
  }
};

std::unique_ptr<history::FileRecorder> recorder_at(const std::filesystem::path& path,
                                                   const char* program) {
  return std::make_unique<history::FileRecorder>(
      history::FileRecorder::Settings{path, false, {program, "bench", 0}});
}

// Finishes the recording, printing what was not recorded.
void finish(history::FileRecorder& recorder) {
  // NotRecorded is caught here so that a failed recording is reported and the remaining stretches
  // still run.
  try {
    recorder.finish();
  } catch (const history::NotRecorded& problem) {
    std::printf("%s\n", problem.what());
  }
}

// One character of copydrill answered wrongly every 20 ms for `seconds`, then skipped.
void drill_stretch(double seconds, history::Recorder& recorder, Figures& figures) {
  LatenessMachine machine;
  history::DrillLog log(recorder);
  copydrill::DrillParts drill(machine, log);
  drill.title.set_up();
  copydrill::load_character_table(drill.table, drill.console, drill.title);
  // The round is set up by hand, as if the drill had reached its first and only character, E. The
  // wrong and the good echoes start on the same row, in columns of their own.
  auto& round = drill.round;
  round.character_number = 1;
  round.character_count = 1;
  round.entry_index = 'E' - copydrill::kCharacterCodeOffset;
  round.good_row = round.bad_row = copydrill::kFirstEchoRow;
  round.good_column = copydrill::kGoodEchoColumn;
  round.bad_column = copydrill::kBadEchoColumn;
  // The round and the character are logged before a key arrives, so that the answers have
  // something to belong to. With the null recorder the same calls are made, so the two cases
  // differ only in the recorder.
  log.round_started(0, 20, 180, 1);
  log.character_started(1, 'E');
  std::atomic<bool> done{false};
  // await_answer holds the main flow, so the keys have to come from another thread. '#' is not the
  // E asked for, so it leaves the drill waiting; a stretch of 3 s gives at most about 150 of them.
  std::thread typist([&] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      machine.type_key(pc::printable_key('#'));
    }
    // The skip is what lets await_answer return; without it the main flow would never reach the
    // join.
    machine.type_key(pc::function_key(10));
    done = true;
  });
  machine.noting = true;
  copydrill::await_answer(drill.console, round, drill.sending, log);
  machine.noting = false;
  // The typist refers to the machine on this stack, so it has to end before the function returns.
  typist.join();
  figures.lateness.insert(figures.lateness.end(), machine.lateness.begin(), machine.lateness.end());
}

// grouptrainer's practice at 120 wpm (10 ms elements) for `seconds`; each character recorded
// as the trainer does.
void keying_stretch(double seconds, history::Recorder& recorder, Figures& figures) {
  using namespace grouptrainer;
  pc::host::HostMachine machine({});
  Speaker speaker(machine);
  history::TrainerLog log(recorder);
  log.setting_is(machine.now(), {120, 120, 700, 7, true, history::TrainerMode::practice});
  DesignKeyer keyer(speaker);
  keyer.set_rates(120, 120);
  keyer.set_frequency(700);
  RandomDraw random;
  random.seed_random(1);
  const pc::Nanoseconds start = machine.now();
  const auto length = static_cast<pc::Nanoseconds>(seconds * 1e9);
  // The time is checked only between characters, so a stretch runs on until its last character and
  // pauses are done.
  for (int i = 0; machine.real_now() - start < length; ++i) {
    const std::int16_t index = random.draw_index(7, 1);
    keyer.send_pattern(patterns[static_cast<std::size_t>(index)]);
    // Logged before the pause, so that whatever logging costs the main flow falls ahead of the
    // deadline measured below.
    log.character_sent(machine.now(), CHARSET[static_cast<std::size_t>(index)]);
    keyer.keep_character_pause();
    // Measured at the end of the character's pause and before the group pause that follows each
    // fifth character (i = 4, 9, 14), so group pauses add no wakes of their own.
    figures.lateness.push_back(machine.real_now() - speaker.last_deadline());
    if (i % 5 == 4) keyer.keep_group_pause();
  }
  log.ended(machine.now());
}

}  // namespace

int main(int argc, char** argv) {
  const double stretch_seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  constexpr int kStretches = 2;
  const auto directory = std::filesystem::temp_directory_path() /
                         ("history_recording_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(directory);
  const auto path = directory / "history.sqlite3";

  Figures drill_without;
  Figures drill_with;
  Figures keying_without;
  Figures keying_with;
  history::NullRecorder nowhere;
  // Alternating the four cases spreads a slow change in the host's load over them. At the default
  // 3 s, two passes of four stretches take about 24 s, besides set-up.
  for (int i = 0; i < kStretches; ++i) {
    drill_stretch(stretch_seconds, nowhere, drill_without);
    {
      // The block destroys this recorder before the next stretch without recording begins.
      // finish() comes after the stretch, so its work is not in the figures.
      auto recorder = recorder_at(path, "copydrill");
      drill_stretch(stretch_seconds, *recorder, drill_with);
      finish(*recorder);
    }
    keying_stretch(stretch_seconds, nowhere, keying_without);
    {
      auto recorder = recorder_at(path, "grouptrainer");
      keying_stretch(stretch_seconds, *recorder, keying_with);
      finish(*recorder);
    }
  }
  std::printf("%d stretches of %.1f s each way\n", kStretches, stretch_seconds);
  drill_without.print("copydrill answer pass end", "no recording");
  drill_with.print("copydrill answer pass end", "recording");
  keying_without.print("grouptrainer character end", "no recording");
  keying_with.print("grouptrainer character end", "recording");
  std::filesystem::remove_all(directory);
  return 0;
}
