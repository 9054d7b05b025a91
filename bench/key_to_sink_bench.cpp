// A key typed on a pseudo-terminal to its tone's onset as a PulseAudio null sink plays it (its
// monitor recorded, from before the first program starts), as a user runs the programs:
// grouptrainer's learn mode, with the program as the server's first client and after another
// client's stream; beside it, on the same sink, Debian's cw keying each character as it is typed.
// The first keys are printed one by one (they came 100-200 ms late after another client before),
// then the run's spread.
//   key_to_sink_bench [keys]   (default 40)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/pty_process.h"
#include "pc/testing/pulse_null_sink.h"
#include "pc/testing/sink_recording.h"

namespace {

using bench::PtyProcess;
using Clock = std::chrono::steady_clock;

// Each key's onset after it, in ms (a key with none within 500 ms is left out).
std::vector<double> onsets_after(const std::vector<Clock::time_point>& keys,
                                 const std::vector<std::int16_t>& heard,
                                 const pc::SinkRecording& recording) {
  std::vector<Clock::time_point> onsets;
  std::size_t last_loud = 0;
  for (std::size_t i = 0; i < heard.size(); ++i) {
    if (heard[i] > -1000 && heard[i] < 1000) continue;
    if (onsets.empty() || i - last_loud > 96) onsets.push_back(recording.time_of(i));
    last_loud = i;
  }
  std::vector<double> ms;
  for (const Clock::time_point key : keys) {
    const auto found = std::lower_bound(onsets.begin(), onsets.end(), key);
    if (found == onsets.end()) continue;
    const double after = std::chrono::duration<double, std::milli>(*found - key).count();
    if (after < 500) ms.push_back(after);
  }
  return ms;
}

void report(const char* what, std::vector<double> ms, const char* before) {
  std::printf("  %-44s", what);
  if (ms.empty()) {
    std::printf(" no tone heard\n");
    return;
  }
  std::printf(" first keys");
  for (std::size_t i = 0; i < 5 && i < ms.size(); ++i) std::printf(" %.1f", ms[i]);
  std::sort(ms.begin(), ms.end());
  std::printf("; median %.1f, max %.1f ms (%zu)   before: %s\n", ms[ms.size() / 2], ms.back(),
              ms.size(), before);
}

// Types `key` `count` times, `gap_ms` to 100 ms more apart; returns when each was typed.
std::vector<Clock::time_point> type_keys(const PtyProcess& run, const std::string& key, int count,
                                         int gap_ms) {
  std::mt19937 random(7);
  std::vector<Clock::time_point> typed;
  for (int i = 0; i < count; ++i) {
    std::this_thread::sleep_for(std::chrono::microseconds(gap_ms * 1000 + random() % 100'000));
    typed.push_back(Clock::now());
    run.type(key);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  return typed;
}

// `another_client`: "before" plays a second of another client's (silent) stream first, "during"
// keeps one playing for the first three seconds of the run.
std::vector<double> grouptrainer_keys(const pc::PulseNullSink& sink,
                                      const std::string& another_client, int count) {
  const std::string data =
      std::filesystem::temp_directory_path() / ("key_to_sink_bench_" + std::to_string(getpid()));
  auto environment = sink.client_environment();
  environment.emplace_back("XDG_DATA_HOME", data);
  if (!another_client.empty()) {
    const bool during = another_client == "during";
    std::string command =
        std::string("head -c ") + (during ? "288000" : "96000") + " /dev/zero | env";
    for (const auto& [name, value] : sink.client_environment()) command += " " + name + "=" + value;
    command += " pacat --raw --rate=48000 --channels=1 --format=s16le";
    if (during) command = "(" + command + ") >/dev/null 2>&1 &";
    if (std::system(command.c_str()) != 0) std::printf("  (pacat failed)\n");
  }
  pc::SinkRecording recording(sink.server(), pc::PulseNullSink::kMonitor);
  std::vector<Clock::time_point> typed;
  {
    PtyProcess run({GROUPTRAINER_BINARY}, environment);
    run.seconds_until("TAMBRIX");
    run.type("20\r20\r700\r");
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    run.type("\r");  // past the help screen
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    typed = type_keys(run, "e", count, 200);
    run.type("\x1bx");  // Alt-X
    run.seconds_until_exit(5.0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(data, ignored);
  const auto heard = recording.stop();
  return onsets_after(typed, heard, recording);
}

std::vector<double> cw_keys(const pc::PulseNullSink& sink, int count) {
  pc::SinkRecording recording(sink.server(), pc::PulseNullSink::kMonitor);
  std::vector<Clock::time_point> typed;
  {
    PtyProcess cw({"cw", "-s", "p", "-w", "20", "-t", "700"}, sink.client_environment());
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // A line at a time (the terminal's own editing), the word space after it kept out of the
    // way.
    typed = type_keys(cw, "e\n", count, 700);
  }
  const auto heard = recording.stop();
  return onsets_after(typed, heard, recording);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int keys = argc > 1 ? std::atoi(argv[1]) : 40;
  std::printf("key on a pty to the tone's onset on a PulseAudio null sink (monitor recorded)\n");
  {
    const pc::PulseNullSink sink;
    if (!sink.ok()) {
      std::printf("no PulseAudio null sink: %s\n", sink.why_not().c_str());
      return 0;
    }
    report("grouptrainer learn mode, E", grouptrainer_keys(sink, "", keys), "26.7-27.5 ms");
  }
  {
    const pc::PulseNullSink sink;
    report("grouptrainer learn mode, after another client", grouptrainer_keys(sink, "before", keys),
           "100-200, then 58, 35, 30 ms");
  }
  {
    const pc::PulseNullSink sink;
    report("grouptrainer learn mode, another client playing",
           grouptrainer_keys(sink, "during", keys), "100-200, then 58, 35, 30 ms");
  }
  if (std::system("command -v cw >/dev/null 2>&1") != 0) {
    std::printf("  cw is missing (scripts/deps installs it): no peer keyer\n");
    return 0;
  }
  const pc::PulseNullSink sink;
  report("peer: cw, a line of one character as typed", cw_keys(sink, keys), "< 2 ms");
}
