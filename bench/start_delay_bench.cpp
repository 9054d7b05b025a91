// The start on a terminal: grouptrainer's banner on the screen, from the process's start, on a
// pseudo-terminal that answers as xterm does (the device attributes only), as kitty does (the
// keyboard protocol's flags first, so that key releases come) and one that never answers (the
// start waits for it no longer than the end would); no sound device.
//   start_delay_bench [starts a case]   (default 10)
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/pty_process.h"

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const int starts = argc > 1 ? std::atoi(argv[1]) : 10;
  struct Terminal {
    const char* name;
    bool answers;
    bool keyboard_protocol;
  };
  const Terminal terminals[] = {{"answers as xterm", true, false},
                                {"answers as kitty", true, true},
                                {"never answers", false, false}};
  for (const Terminal& terminal : terminals) {
    std::vector<double> ms;
    for (int i = 0; i < starts; ++i) {
      bench::PtyProcess run({GROUPTRAINER_BINARY}, {{"SDL_AUDIODRIVER", "none"}}, terminal.answers,
                            terminal.keyboard_protocol);
      const double took = run.seconds_until("TAMBRIX", 10.0);
      if (took >= 0) ms.push_back(took * 1e3);
    }
    std::sort(ms.begin(), ms.end());
    if (ms.empty()) {
      std::printf("%-18s the banner never came\n", terminal.name);
      continue;
    }
    std::printf("%-18s start to banner: median %6.1f ms, max %6.1f ms (%zu starts)\n",
                terminal.name, ms[ms.size() / 2], ms.back(), ms.size());
  }
}
