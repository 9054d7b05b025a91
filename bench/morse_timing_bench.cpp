// Element timing and drift of grouptrainer's practice, measured from the edges of its --wav
// capture (virtual time, headless), beside Debian's ebook2cw keying the same text, measured by
// the same code. Practice starts a second in: a tone at the very start of a capture loses its
// first 32 samples to the renderer's look-behind. Usage: morse_timing_bench [minutes of practice
// per speed, default 10]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/morse_timing.h"
#include "tests/support/wav_reader.h"

namespace {

bool run(const std::string& command) {
  return std::system(("(" + command + ") >/dev/null 2>&1").c_str()) == 0;
}

void print(const char* who, int wpm, int char_rate, const proof::TimingReport& report,
           double rate) {
  const double ms = 1000.0 / rate;
  std::printf(
      "%-12s %2d/%-2d wpm  %6zu elements: error max %7.2f median %5.2f samples (max %6.3f ms)"
      "  %5zu pauses: max %8.2f median %7.2f  drift max %8.3f final %8.3f samples\n",
      who, wpm, char_rate, report.elements.count, report.elements.max, report.elements.median,
      report.elements.max * ms, report.pauses.count, report.pauses.max, report.pauses.median,
      report.max_drift, report.final_drift);
}

}  // namespace

int main(int argc, char** argv) {
  const double minutes = argc > 1 ? std::atof(argv[1]) : 10.0;
  const auto dir =
      std::filesystem::temp_directory_path() / ("morse_timing_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const bool have_ebook2cw = run("command -v ebook2cw") && run("command -v sox");
  std::printf(
      "grouptrainer practice, all 40 characters, 700 Hz, %.1f min of virtual time a speed\n",
      minutes);
  constexpr int kSpeeds[][2] = {{5, 18}, {13, 18}, {20, 20}, {30, 30}};
  for (const auto& [wpm, char_rate] : kSpeeds) {
    const auto wav = dir / "grouptrainer.wav";
    const std::string keys = std::to_string(wpm) + "{Enter}" + std::to_string(char_rate) +
                             "{Enter}700{Enter}{Enter}{F8}{F9}{wait 1s}{F10}{wait " +
                             std::to_string(static_cast<long>(minutes * 60)) + "s}{Alt-X}";
    if (!run(std::string(GROUPTRAINER_BINARY) + " --keys '" + keys + "' --wav " + wav.string())) {
      std::printf("grouptrainer failed\n");
      return 1;
    }
    const auto sound = proof::read_wav(wav.string());
    if (!sound) return 1;
    // The trainer's ideal: 1200 / c ms a dot in whole counts of 10 ms, pauses from its spacing.
    const int unit = 6000 / (50 * char_rate);
    const int word_gap = (350 * char_rate - 217 * wpm) / (19 * wpm);
    const int char_gap = 3 * word_gap / 7;
    const double dot = unit * 480.0;
    const proof::Keying ours{dot, char_gap * dot, (word_gap - 1) * dot};
    const auto report = proof::measure_keying(proof::keyed_tones(sound->samples), ours);
    print("grouptrainer", wpm, char_rate, report, sound->sample_rate);
    if (!have_ebook2cw) continue;

    // ebook2cw keys the same text at the same speeds; its ideal is the standard Farnsworth
    // spacing (dot 1200 / c ms, the spacing stretched so that a word of 50 units takes 60 / wpm s).
    std::ofstream(dir / "text.txt") << proof::text_of_patterns(report.patterns) << "\n";
    const std::string base = (dir / "ebook2cw").string();
    if (!run("cd " + dir.string() + " && ebook2cw -w " + std::to_string(char_rate) +
             (wpm < char_rate ? " -e " + std::to_string(wpm) : std::string()) +
             " -f 700 -s 48000 -O -c '' -o ebook2cw text.txt && sox ebook2cw.ogg -b 16 " + base +
             ".wav")) {
      std::printf("ebook2cw failed\n");
      continue;
    }
    const auto theirs = proof::read_wav(base + ".wav");
    if (!theirs) continue;
    const double their_dot = 1.2 / char_rate * theirs->sample_rate;
    const double spacing_unit = wpm < char_rate ? (60.0 * char_rate - 37.2 * wpm) /
                                                      (char_rate * wpm) / 19.0 * theirs->sample_rate
                                                : their_dot;
    const proof::Keying standard{their_dot, 3.0 * spacing_unit, 7.0 * spacing_unit};
    print("ebook2cw", wpm, char_rate,
          proof::measure_keying(proof::keyed_tones(theirs->samples), standard),
          theirs->sample_rate);
  }

  // copydrill: characters skipped one after another; the tones and the silences inside each
  // character against the tone player's whole fast ticks, floor(22200h / (tempo x length)).
  std::printf("copydrill drill, 200 characters skipped a speed, note 50\n");
  for (const int wpm : {5, 13, 20, 25}) {
    const int tempo = 9 * wpm;
    const double tick = 2048.0 / 1193180.0 * 48000.0;
    const double dot = (0x22200 / (tempo * 21)) * tick;
    const double dash = (0x22200 / (tempo * 7)) * tick;
    std::string keys = " {wait 1s}" + std::to_string(wpm) + "{Enter}200{Enter}";
    for (int i = 0; i < 200; ++i) {
      keys += "{wait " + std::to_string(static_cast<int>(dot / 48.0 * 40)) + "ms}{F10}";
    }
    const auto wav = dir / "copydrill.wav";
    if (!run(std::string(COPYDRILL_BINARY) + " --keys '" + keys + "{wait 1s}' --wav " +
             wav.string())) {
      std::printf("copydrill failed\n");
      return 1;
    }
    const auto sound = proof::read_wav(wav.string());
    if (!sound) return 1;
    // Pauses between characters are the user's; only those inside characters are measured.
    const auto report =
        proof::measure_keying(proof::keyed_tones(sound->samples), {dot, 20 * dot, 40 * dot, dash});
    std::printf(
        "copydrill    %2d wpm      %6zu elements: error max %7.2f median %5.2f samples (max "
        "%6.3f ms)\n",
        wpm, report.elements.count, report.elements.max, report.elements.median,
        report.elements.max * 1000.0 / sound->sample_rate);
  }
  std::filesystem::remove_all(dir);
}
