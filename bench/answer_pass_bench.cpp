// What one pass of copydrill's answer loop costs in work (the status-line redraw, the pass count
// and one key read), against the 10 ms that every pass takes; and the CPU a paced second of
// passes takes on the host.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "copydrill/drill/answer_loop.h"
#include "copydrill/drill/drill_parts.h"
#include "pc/host/host_machine.h"
#include "pc/sim/sim_machine.h"

namespace {

// User and system time of the whole process, all its threads included. Whole seconds and
// microseconds are summed apart, so no carry is needed: 1 s 700000 us of user time and 600000 us
// of system time give 1 + 1.3 = 2.3.
double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Puts the drill at a round's first character without running the program around it.
// character_number must not be zero, since each pass divides by it.
void set_up_round(copydrill::DrillParts& drill) {
  drill.title.set_up();
  copydrill::load_character_table(drill.table, drill.console, drill.title);
  drill.round.character_number = 1;
  drill.round.character_count = 10;
  drill.round.entry_index = 'E' - copydrill::kCharacterCodeOffset;
  drill.round.good_row = drill.round.bad_row = copydrill::kFirstEchoRow;
  drill.round.good_column = copydrill::kGoodEchoColumn;
  drill.round.bad_column = copydrill::kBadEchoColumn;
}

}  // namespace

int main() {
  using namespace copydrill;
  {
    pc::sim::SimMachine machine;
    DrillParts drill(machine);
    set_up_round(drill);
    constexpr long kPasses = 200'000;
    const auto start = std::chrono::steady_clock::now();
    for (long i = 0; i < kPasses; ++i) {
      // The steps are spelled out rather than run through await_answer, so that a fixed number of
      // them can be timed with no key to end the wait.
      drill.console.place_cursor(kStatusRow, kStatusColumn, 0);
      print_status_line(drill.console, drill.round.character_number, drill.round.character_count,
                        drill.round.reaction_factor);
      drill.round.poll_count = drill.round.poll_count + 1;
      // Taken after the count goes up; with character_number at 1 the quotient is the new count,
      // which the next pass prints.
      drill.round.reaction_factor = drill.round.poll_count / drill.round.character_number;
      static_cast<void>(drill.console.read_key_nowait());
    }
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const double per_pass =
        static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count()) /
        static_cast<double>(kPasses);
    // 10 ms is 1e7 ns, so 5000 ns a pass would print as 0.05%.
    std::printf("answer pass work: %.0f ns (%.4f%% of its 10 ms)\n", per_pass,
                per_pass / 1e7 * 100.0);
  }
  {
    pc::host::HostMachine machine(pc::MachineConfig{});
    DrillParts drill(machine);
    set_up_round(drill);
    // F10 after 2 s ends the wait: 200 paced passes.
    const auto wall_start = std::chrono::steady_clock::now();
    // Read after the wall clock here and before it at the end, so the CPU interval lies inside the
    // wall interval.
    const double cpu_start = cpu_seconds();
    // await_answer holds this thread until F10, so the key has to come from another one.
    std::thread typist([&machine] {
      std::this_thread::sleep_for(std::chrono::seconds(2));
      machine.type_key(pc::function_key(10));
    });
    await_answer(drill.console, drill.round, drill.sending);
    typist.join();
    const double cpu = cpu_seconds() - cpu_start;
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wall_start).count();
    std::printf("host: %.0f passes in %.3f s wall, %.1f ms CPU (%.2f%% of one core)\n",
                static_cast<double>(drill.round.poll_count), wall, cpu * 1e3, cpu / wall * 100.0);
  }
  return 0;
}
