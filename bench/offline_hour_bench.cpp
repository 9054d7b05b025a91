// An hour of each program rendered to WAV headless (virtual time), in CPU seconds (user +
// system, the writing of the file included), and of the group trainer recorded as MP3 beside
// what that cost before and the goal; beside it, in the same run, Debian's ebook2cw
// keying an hour of the same speeds (to Ogg, its own output) and sox rendering an hour of a
// steady 700 Hz tone and of silence to WAV, where they are installed.
//   offline_hour_bench [minutes]   (default 60)
#include <sndfile.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

double cpu_of_who(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double children_cpu() {
  return cpu_of_who(RUSAGE_CHILDREN);
}

// CPU seconds this process takes to encode `wav` as `mp3` the way the programs did before they
// encoded MP3 through LAME itself: through libsndfile, at 64 kb/s constant bit rate and LAME's
// default quality, a tenth of a second a write. Negative when it failed.
double libsndfile_mp3_cpu(const std::filesystem::path& wav, const std::filesystem::path& mp3) {
  SF_INFO in_info{};
  SNDFILE* in = sf_open(wav.c_str(), SFM_READ, &in_info);
  if (in == nullptr) return -1.0;
  std::vector<short> samples(static_cast<std::size_t>(in_info.frames));
  const sf_count_t got = sf_read_short(in, samples.data(), in_info.frames);
  sf_close(in);
  SF_INFO out_info{};
  out_info.samplerate = 48'000;
  out_info.channels = 1;
  out_info.format = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
  const double before = cpu_of_who(RUSAGE_SELF);
  SNDFILE* out = sf_open(mp3.c_str(), SFM_WRITE, &out_info);
  if (out == nullptr) return -1.0;
  int mode = SF_BITRATE_MODE_CONSTANT;
  sf_command(out, SFC_SET_BITRATE_MODE, &mode, sizeof mode);
  for (sf_count_t at = 0; at < got; at += 4800)
    sf_write_short(out, samples.data() + at, std::min<sf_count_t>(4800, got - at));
  sf_close(out);
  return cpu_of_who(RUSAGE_SELF) - before;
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
  const auto mp3 = dir / "hour.mp3";
  for (const char* tone : {"square", "soft"}) {
    const std::string run = std::string(GROUPTRAINER_BINARY) + " --tone " + tone + " --keys '" +
                            practice + "' --record ";
    const std::string what = std::string("grouptrainer practice 13/18, ") + tone + ", MP3 64 kb/s";
    report(what.c_str(), cpu_of(run + mp3.string()), minutes, mp3);
    // The same run as the programs recorded it before: its WAV, then libsndfile's MP3 of it.
    const double render = cpu_of(run + wav.string());
    const double encode = libsndfile_mp3_cpu(wav, mp3);
    std::filesystem::remove(wav);
    report(("  before (libsndfile), " + std::string(tone)).c_str(),
           render < 0 || encode < 0 ? -1.0 : render + encode, minutes, mp3);
  }
  // Where the goal was set, the MP3 cost 22 s an hour before, and a peer renderer writes the
  // same hour at the same bit rate in 9.2 s.
  std::printf("%-52s %6.3f s CPU an hour\n", "  MP3 before, where the goal was set", 22.0);
  std::printf("%-52s %6.3f s CPU an hour\n", "  MP3 goal (a peer renderer there)", 9.2);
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
