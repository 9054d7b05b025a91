// An hour of each program rendered to WAV headless (virtual time), in CPU seconds (user +
// system, the writing of the file included); beside it, in the same run, Debian's ebook2cw
// keying an hour of the same speeds (to Ogg, its own output) and sox rendering an hour of a
// steady 700 Hz tone and of silence to WAV, where they are installed.
//   offline_hour_bench [minutes]   (default 60)
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

double children_cpu() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// CPU seconds the command took; negative when it failed.
double cpu_of(const std::string& command) {
  const double before = children_cpu();
  if (std::system(("(" + command + ") >/dev/null 2>&1").c_str()) != 0) return -1.0;
  return children_cpu() - before;
}

bool have(const char* tool) {
  return std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) == 0;
}

void report(const char* what, double cpu, double minutes, const std::filesystem::path& file) {
  std::error_code error;
  const auto size = std::filesystem::file_size(file, error);
  if (cpu < 0) {
    std::printf("%-52s failed\n", what);
    return;
  }
  std::printf("%-52s %6.3f s CPU an hour  (%7.1f MiB)\n", what, cpu * 60.0 / minutes,
              error ? 0.0 : static_cast<double>(size) / (1 << 20));
  std::filesystem::remove(file, error);
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const double minutes = argc > 1 ? std::atof(argv[1]) : 60.0;
  const long seconds = static_cast<long>(minutes * 60);
  const auto dir =
      std::filesystem::temp_directory_path() / ("offline_hour_bench_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto wav = dir / "hour.wav";
  std::printf("%.0f minutes of virtual time rendered, figures scaled to an hour\n", minutes);

  const std::string practice = "13{Enter}18{Enter}700{Enter}{Enter}{F8}{F9}{F10}{wait " +
                               std::to_string(seconds) + "s}{Alt-X}";
  for (const char* tone : {"square", "soft"}) {
    const double cpu = cpu_of(std::string(GROUPTRAINER_BINARY) + " --tone " + tone + " --keys '" +
                              practice + "' --wav " + wav.string());
    report((std::string("grouptrainer practice 13/18, ") + tone).c_str(), cpu, minutes, wav);
  }
  {
    const double cpu = cpu_of(std::string(GROUPTRAINER_BINARY) + " --keys '" + practice + "'");
    std::printf("%-52s %6.3f s CPU an hour\n", "grouptrainer practice 13/18, no WAV",
                cpu * 60.0 / minutes);
  }
  // copydrill: 20 wpm, a character every 3 s skipped with F10: an answer pass every 10 ms.
  std::string keys = " {wait 1s}20{Enter}999{Enter}";
  for (long i = 0; i < seconds / 3; ++i) keys += "{wait 3s}{F10}";
  std::ofstream(dir / "keys.txt") << keys;
  const std::string drill =
      std::string(COPYDRILL_BINARY) + " --keys \"$(cat " + (dir / "keys.txt").string() + ")\"";
  report("copydrill, a character every 3 s, square", cpu_of(drill + " --wav " + wav.string()),
         minutes, wav);
  {
    const double cpu = cpu_of(drill);
    std::printf("%-52s %6.3f s CPU an hour\n", "copydrill, no WAV (the answer passes alone)",
                cpu * 60.0 / minutes);
  }

  if (have("ebook2cw")) {
    // The same amount of text: 13 words a minute of random groups of five.
    std::mt19937 random(1);
    const std::string set = ".EJIQ?TYAZ,RCSO58NDP62XHF49MGU70KBL-31VW";
    std::ofstream text(dir / "text.txt");
    for (long word = 0; word < static_cast<long>(13 * minutes); ++word) {
      for (int i = 0; i < 5; ++i) text << set[random() % set.size()];
      text << ' ';
    }
    text.close();
    const double cpu = cpu_of("cd " + dir.string() +
                              " && ebook2cw -w 18 -e 13 -f 700 -s 48000 -O -c '' -o ebook2cw "
                              "text.txt");
    report("ebook2cw the same speeds and amount, to Ogg", cpu, minutes, dir / "ebook2cw.ogg");
  } else {
    std::printf("ebook2cw is missing (scripts/deps installs it)\n");
  }
  if (have("sox")) {
    const std::string length = std::to_string(seconds);
    report("sox an hour of a steady 700 Hz sine to WAV",
           cpu_of("sox -n -r 48000 -b 16 -c 1 " + wav.string() + " synth " + length +
                  " sine 700 vol 0.2"),
           minutes, wav);
    report("sox an hour of silence to WAV",
           cpu_of("sox -n -r 48000 -b 16 -c 1 " + wav.string() + " trim 0 " + length), minutes,
           wav);
  } else {
    std::printf("sox is missing (scripts/deps installs it)\n");
  }
  std::filesystem::remove_all(dir);
}
