// Alt-X to the shell prompt: grouptrainer in learn mode on a pseudo-terminal, the time from
// the key's bytes to the process's end, with a terminal that answers the device-attributes
// query and with one that never does; with sound to a PulseAudio null sink of its own (where
// pulseaudio is installed), to SDL's dummy device and with no device.
//   exit_delay_bench [exits a case]   (default 10)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/pty_process.h"
#include "pc/testing/pulse_null_sink.h"

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int exits = argc > 1 ? std::atoi(argv[1]) : 10;
  std::optional<pc::PulseNullSink> sink;
  sink.emplace();
  std::vector<std::pair<std::string, bench::PtyProcess::Environment>> audios;
  if (sink->ok()) {
    auto environment = sink->client_environment();
    environment.emplace_back("SDL_AUDIODRIVER", "pulseaudio");
    audios.emplace_back("sink", environment);
  } else {
    std::printf("no PulseAudio null sink: %s\n", sink->why_not().c_str());
  }
  audios.emplace_back("dummy", bench::PtyProcess::Environment{{"SDL_AUDIODRIVER", "dummy"}});
  audios.emplace_back("no device", bench::PtyProcess::Environment{{"SDL_AUDIODRIVER", "none"}});
  for (const auto& [name, environment] : audios) {
    for (const bool answers : {true, false}) {
      std::vector<double> ms;
      for (int i = 0; i < exits; ++i) {
        bench::PtyProcess run({GROUPTRAINER_BINARY}, environment, answers);
        run.seconds_until("TAMBRIX");
        run.type("20\r20\r700\r");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        run.type("\r");  // past the help screen: learn mode
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        run.type("\x1bx");  // Alt-X
        const double took = run.seconds_until_exit(5.0);
        if (took >= 0) ms.push_back(took * 1e3);
      }
      std::sort(ms.begin(), ms.end());
      if (ms.empty()) {
        std::printf("%-10s %-22s did not exit\n", name.c_str(), answers ? "answering" : "silent");
        continue;
      }
      std::printf("%-10s %-22s Alt-X to exit: median %6.1f ms, max %6.1f ms (%zu exits)\n",
                  name.c_str(), answers ? "terminal answers" : "terminal never answers",
                  ms[ms.size() / 2], ms.back(), ms.size());
    }
  }
}
