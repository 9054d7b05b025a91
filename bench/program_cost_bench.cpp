// The real binaries on a pseudo-terminal, as a user runs them: CPU (percent of one core) and
// wake-ups a second in every state they wait in, time to the first screen and peak memory.
// Each state three ways: playing to a PulseAudio null sink of its own (a sound server that
// takes samples at the real rate, as a user's does), to SDL's dummy device, and with no audio
// device at all. Beside them, in the same run and on the same sink, a terminal keyer from
// Debian (cwcp idle, cw idle and sending), and each state's cost on the sink as a ratio to the
// keyer in the same state: a waiting state to cwcp's idle menu, a sounding one to cw sending.
// Without pulseaudio the sink columns are skipped with a message.
//   program_cost_bench [seconds measured a state]   (default 20)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/pty_process.h"
#include "pc/testing/pulse_null_sink.h"

namespace {

using bench::PtyProcess;
using Clock = std::chrono::steady_clock;

void pause_for(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

struct Cost {
  double cpu_percent = 0.0;      // of one core
  double wakeups = 0.0;          // a second, all threads
  double server_percent = -1.0;  // the sound server's CPU meanwhile, where there is one
  int threads = 0;
};

// What a process and the sound server cost over the next `seconds`.
Cost measure(pid_t pid, double seconds, pid_t server) {
  const auto before = bench::process_counters(pid);
  const auto server_before =
      server > 0 ? bench::process_counters(server) : bench::ProcessCounters{};
  const auto start = Clock::now();
  pause_for(seconds);
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const auto after = bench::process_counters(pid);
  Cost cost;
  cost.cpu_percent = (after.cpu_seconds - before.cpu_seconds) * 100.0 / wall;
  cost.wakeups = static_cast<double>(after.context_switches - before.context_switches) / wall;
  cost.threads = after.threads;
  if (server > 0) {
    const auto server_after = bench::process_counters(server);
    cost.server_percent = (server_after.cpu_seconds - server_before.cpu_seconds) * 100.0 / wall;
  }
  return cost;
}

struct Audio {
  std::string name;
  PtyProcess::Environment environment;
  pid_t server = -1;
};

// Every figure of a run, by state then by audio setting.
using Table = std::map<std::string, std::map<std::string, Cost>>;
std::vector<std::string> state_order;

void record(Table& table, const std::string& state, const std::string& audio, const Cost& cost) {
  if (table.find(state) == table.end()) {
    bool known = false;
    for (const auto& s : state_order) known = known || s == state;
    if (!known) state_order.push_back(state);
  }
  table[state][audio] = cost;
}

// The audio's environment, with the history recorded as a learner's would be, in a place of
// its own that goes when the run does.
class ProgramEnvironment {
 public:
  explicit ProgramEnvironment(const Audio& audio)
      : data_home_(
            std::filesystem::temp_directory_path() /
            ("program_cost_bench_" + std::to_string(getpid()) + "_" + std::to_string(++runs_))),
        environment_(audio.environment) {
    environment_.emplace_back("XDG_DATA_HOME", data_home_.string());
  }
  ~ProgramEnvironment() {
    std::error_code ignored;
    std::filesystem::remove_all(data_home_, ignored);
  }
  const PtyProcess::Environment& get() const { return environment_; }

 private:
  static inline int runs_ = 0;
  std::filesystem::path data_home_;
  PtyProcess::Environment environment_;
};

void grouptrainer_states(Table& table, const Audio& audio, double seconds) {
  const ProgramEnvironment environment(audio);
  PtyProcess run({GROUPTRAINER_BINARY}, environment.get());
  const double first = run.seconds_until("TAMBRIX");
  std::printf("  %-10s grouptrainer first screen %6.1f ms", audio.name.c_str(), first * 1e3);
  pause_for(0.5);
  record(table, "grouptrainer at the first prompt", audio.name,
         measure(run.pid(), seconds, audio.server));
  run.type("13\r18\r700\r");
  pause_for(0.5);
  run.type("\r");  // past the help screen
  pause_for(1.0);
  record(table, "grouptrainer learn mode, no key", audio.name,
         measure(run.pid(), seconds, audio.server));
  run.type("\x1b[19~\x1b[20~\x1b[21~");  // F8, F9, F10: practice of all 40 characters
  pause_for(1.0);
  record(table, "grouptrainer practice at 13/18", audio.name,
         measure(run.pid(), seconds, audio.server));
  std::printf(", peak memory %ld kB\n", bench::peak_resident_kb(run.pid()));
}

void copydrill_states(Table& table, const Audio& audio, double seconds) {
  const ProgramEnvironment environment(audio);
  PtyProcess run({COPYDRILL_BINARY}, environment.get());
  // The title is drawn in braille cells: the first of them is the first screen.
  const double first = run.seconds_until("\xe2\xa0");
  if (first < 0) {
    std::printf("  %-10s copydrill drew no title\n", audio.name.c_str());
    return;
  }
  std::printf("  %-10s copydrill    first screen %6.1f ms", audio.name.c_str(), first * 1e3);
  // The title runs its course (about 4.5 s): measured while it lasts.
  record(table, "copydrill title (4 s)", audio.name, measure(run.pid(), 4.0, audio.server));
  run.seconds_until("S P E E D");
  pause_for(0.5);
  record(table, "copydrill at the speed prompt", audio.name,
         measure(run.pid(), seconds, audio.server));
  run.type("20\r");
  run.seconds_until("N U M B E R");
  run.type("999\r");
  run.seconds_until("F10 = SKIP CHARACTER");
  pause_for(2.0);  // the character sounds; then the loop goes on waiting
  record(table, "copydrill answer wait", audio.name, measure(run.pid(), seconds, audio.server));
  std::printf(", peak memory %ld kB\n", bench::peak_resident_kb(run.pid()));
}

// The keyer from Debian on the same sink: cwcp's menu (idle), cw waiting for text, cw sending
// at 18 wpm.
void keyer_states(Table& table, const Audio& audio, double seconds) {
  if (std::system("command -v cw >/dev/null 2>&1 && command -v cwcp >/dev/null 2>&1") != 0) {
    std::printf("  cw or cwcp is missing (scripts/deps installs them): no keyer to compare\n");
    return;
  }
  {
    PtyProcess cwcp({"cwcp", "-s", "p", "-w", "18", "-t", "700"}, audio.environment);
    pause_for(1.5);
    record(table, "keyer: cwcp menu, idle", audio.name, measure(cwcp.pid(), seconds, audio.server));
  }
  PtyProcess cw({"cw", "-s", "p", "-w", "18", "-t", "700"}, audio.environment);
  pause_for(1.5);
  record(table, "keyer: cw, no text", audio.name, measure(cw.pid(), seconds, audio.server));
  std::string text;
  for (int i = 0; i < 60; ++i) text += "PARIS MORSE CODE ";
  cw.type(text + "\n");
  pause_for(1.0);
  record(table, "keyer: cw sending at 18 wpm", audio.name,
         measure(cw.pid(), seconds, audio.server));
}

// The states whose figures had goals, on the sink, beside the figures measured before the
// idle tick was counted instead of run and the terminal drew at frame times only.
void print_beside_before(Table& table) {
  struct Before {
    const char* state;
    const char* before;
    const char* goal;
  };
  const Before rows[] = {
      {"copydrill answer wait", "0.80 %, 279 wake-ups/s", "<= 0.3 %, <= 130"},
      {"copydrill at the speed prompt", "0.20 %, 58-60 wake-ups/s", "<= 0.1 %, <= 25"},
      {"grouptrainer at the first prompt", "0.20 %, 58-60 wake-ups/s", "<= 0.1 %, <= 25"},
      {"grouptrainer learn mode, no key", "0.20 %, 58-60 wake-ups/s", "<= 0.1 %, <= 25"},
  };
  std::printf("\n%-34s | %-22s | %-24s | %-16s\n", "state, on the sink (no device)", "now",
              "before", "goal");
  for (const Before& row : rows) {
    const auto& by_audio = table[row.state];
    const auto sink = by_audio.find("sink");
    const auto silent = by_audio.find("no device");
    char now[64] = "-";
    if (sink != by_audio.end()) {
      std::snprintf(now, sizeof now, "%.2f %%, %.0f/s", sink->second.cpu_percent,
                    sink->second.wakeups);
    }
    char without[48] = "";
    if (silent != by_audio.end()) {
      std::snprintf(without, sizeof without, " (%.2f %%, %.0f/s)", silent->second.cpu_percent,
                    silent->second.wakeups);
    }
    std::printf("%-34s | %-22s | %-24s | %-16s%s\n", row.state, now, row.before, row.goal, without);
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const double seconds = argc > 1 ? std::atof(argv[1]) : 20.0;
  std::optional<pc::PulseNullSink> sink;
  sink.emplace();
  std::vector<Audio> audios;
  if (sink->ok()) {
    auto environment = sink->client_environment();
    environment.emplace_back("SDL_AUDIODRIVER", "pulseaudio");
    audios.push_back({"sink", environment, sink->server_pid()});
  } else {
    std::printf("no PulseAudio null sink: %s; its columns are skipped\n", sink->why_not().c_str());
  }
  audios.push_back({"dummy", {{"SDL_AUDIODRIVER", "dummy"}}, -1});
  // No driver by the name "none": no device, and the program runs silent.
  audios.push_back({"no device", {{"SDL_AUDIODRIVER", "none"}}, -1});

  std::printf("CPU in %% of one core and wake-ups a second, measured over %.0f s a state\n",
              seconds);
  Table table;
  for (const Audio& audio : audios) {
    grouptrainer_states(table, audio, seconds);
    copydrill_states(table, audio, seconds);
  }
  if (sink->ok()) keyer_states(table, audios.front(), seconds);

  std::printf("\n%-34s", "state");
  for (const Audio& audio : audios) std::printf(" | %-10s CPU%%  wake/s thr", audio.name.c_str());
  if (sink->ok()) std::printf(" | server CPU%% | CPU / the keyer in the same state");
  std::printf("\n");
  // The keyer's state beside each: sounding beside cw sending, waiting beside cwcp's menu.
  const auto peer_of = [](const std::string& state) -> std::string {
    if (state.rfind("keyer:", 0) == 0) return "";
    const bool sounds =
        state.find("practice") != std::string::npos || state.find("title") != std::string::npos;
    return sounds ? "keyer: cw sending at 18 wpm" : "keyer: cwcp menu, idle";
  };
  for (const std::string& state : state_order) {
    std::printf("%-34s", state.c_str());
    for (const Audio& audio : audios) {
      const auto found = table[state].find(audio.name);
      if (found == table[state].end()) {
        std::printf(" | %-10s %5s %7s %3s", "", "-", "-", "-");
        continue;
      }
      const Cost& c = found->second;
      std::printf(" | %-10s %5.2f %7.0f %3d", "", c.cpu_percent, c.wakeups, c.threads);
    }
    if (sink->ok()) {
      const auto on_sink = table[state].find("sink");
      if (on_sink != table[state].end()) {
        std::printf(" | %11.2f", on_sink->second.server_percent);
        const auto reference = table.find(peer_of(state));
        if (reference != table.end() && reference->second["sink"].cpu_percent > 0) {
          std::printf(" | %6.2f x %s",
                      on_sink->second.cpu_percent / reference->second["sink"].cpu_percent,
                      reference->first.substr(7).c_str());
        }
      }
    }
    std::printf("\n");
  }
  print_beside_before(table);
}
