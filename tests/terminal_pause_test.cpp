// The machine stands still while it cannot be shown: the real binaries on a real terminal
// (tmux), made too small for a while, suspended and continued, and compared with what an
// unpaused run gives. Skipped where tmux is not installed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "pc/testing/tone_analysis.h"
#include "tests/support/process.h"
#include "tests/support/tmux_terminal.h"
#include "tests/support/wav_reader.h"

namespace {

using test_support::TmuxTerminal;
using Clock = std::chrono::steady_clock;

constexpr const char* kStatus =
    "w20 c20 10 1=.EJIQ 2=?TYAZ 3=,RCSO 4=58NDP 5=62XHF 6=49MGU 7=70KBL 8=-31VW";

// How long each pause lasts: long against everything else a run does.
constexpr auto kPause = std::chrono::seconds(3);

// A program on an 80 x 25 terminal of its own, silent but for its WAV, run as a shell with job
// control runs a foreground command (so that a stop signal stops it).
class JobRun {
 public:
  JobRun(const std::string& binary, const std::string& name)
      : dir_("terminal_pause"),
        start_(Clock::now()),
        tmux_(name, 80, 25,
              "env SDL_AUDIODRIVER=no-such-driver " + std::string(FOREGROUND_JOB_BINARY) + " " +
                  (dir_ / "pid").string() + " " + binary + " --wav " +
                  (dir_ / "run.wav").string()) {}

  TmuxTerminal& tmux() { return tmux_; }
  int pid() const {
    const std::string text = test_support::read_file(dir_ / "pid");
    return text.empty() ? 0 : std::stoi(text);
  }
  void signal(const char* name) const {
    test_support::run_command(std::string("kill -") + name + " " + std::to_string(pid()));
  }
  // The process state letter of /proc (T: stopped).
  char state() const {
    const std::string stat = test_support::read_file("/proc/" + std::to_string(pid()) + "/stat");
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? '?' : stat[close + 2];
  }
  std::string tty() const {
    std::string tty = tmux_.tmux("display -p -t t '#{pane_tty}'");
    while (!tty.empty() && tty.back() == '\n') tty.pop_back();
    return tty;
  }
  // The terminal's line settings now, as stty shows them, between spaces.
  std::string settings() const {
    std::string settings(1, ' ');
    settings += test_support::run_command("stty -a -F " + tty()).output;
    for (char& c : settings) {
      if (c == '\n') c = ' ';
    }
    settings += ' ';
    return settings;
  }
  bool cooked() const {
    const std::string s = settings();
    return s.find(" icanon ") != std::string::npos && s.find(" echo ") != std::string::npos;
  }
  bool raw() const {
    const std::string s = settings();
    return s.find(" -icanon ") != std::string::npos && s.find(" -echo ") != std::string::npos;
  }
  void resize(int columns, int rows) const {
    tmux_.tmux("resize-window -t t -x " + std::to_string(columns) + " -y " + std::to_string(rows));
  }
  // Ends the run: true when it ended with status 0.
  bool end(const std::string& keys) {
    tmux_.send_keys(keys);
    if (!tmux_.wait_for([&] { return tmux_.ended(); })) return false;
    wall_ = Clock::now() - start_;
    return tmux_.exit_status() == 0;
  }
  // The run's length by the wall clock, and by the machine's own (its WAV).
  double wall_seconds() const { return std::chrono::duration<double>(wall_).count(); }
  double machine_seconds() const { return static_cast<double>(sound().size()) / 48000.0; }
  std::vector<std::int16_t> sound() const {
    const auto wav = proof::read_wav((dir_ / "run.wav").string());
    return wav ? wav->samples : std::vector<std::int16_t>{};
  }

 private:
  test_support::ScratchDirectory dir_;
  Clock::time_point start_;
  Clock::duration wall_{};
  TmuxTerminal tmux_;
};

// Settings, help, then practice at 20 wpm until a few characters are out.
void start_practice(TmuxTerminal& tmux) {
  ASSERT_TRUE(tmux.wait_for_text("Input words per minute rate -")) << tmux.screen();
  tmux.send_keys("2 0 Enter 2 0 Enter 7 0 0 Enter");
  ASSERT_TRUE(tmux.wait_for_text("Press -ENTER- to continue...")) << tmux.screen();
  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text(kStatus)) << tmux.screen();
  tmux.send_keys("F10");
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.row(0).size() >= 3; })) << tmux.screen();
}

// What holds after practice with a pause of kPause in it: the key typed meanwhile (F3) was never
// read, the machine's time left the pause out, and no tone was cut or stretched by it: each is
// a dot or a dash of 20 wpm (60 or 180 ms). A late wake-up only ever makes a tone longer (its
// end is stamped when the program woke), so the lower bound is tight and the upper one leaves a
// loaded machine up to a dot's length, far short of what the pause would add.
void expect_practice_paused(JobRun& run) {
  EXPECT_NE(run.tmux().screen().find(kStatus), std::string::npos) << run.tmux().screen();
  ASSERT_TRUE(run.end("M-x")) << run.tmux().history();
  const double pause = std::chrono::duration<double>(kPause).count();
  EXPECT_GE(run.wall_seconds() - run.machine_seconds(), pause - 0.5)
      << run.wall_seconds() << " s on the wall, " << run.machine_seconds() << " s on the machine";
  const std::vector<std::int16_t> samples = run.sound();
  const std::vector<pc::audio::ToneSpan> tones =
      pc::audio::find_tones(samples, pc::audio::peak(samples, 0, samples.size()) / 2.0, 480);
  ASSERT_GE(tones.size(), 3u);
  for (const pc::audio::ToneSpan& tone : tones) {
    const double ms = (tone.off - tone.on) / 48.0;
    const auto lasts = [ms](double length) { return ms > length - 2.0 && ms < length + 60.0; };
    EXPECT_TRUE(lasts(60.0) || lasts(180.0)) << ms << " ms";
  }
}

TEST(TerminalPause, PracticeStandsStillWhileTheTerminalIsTooSmall) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  JobRun run(GROUPTRAINER_BINARY, "pause_small");
  start_practice(run.tmux());
  run.resize(60, 20);
  ASSERT_TRUE(run.tmux().wait_for_text("Please make it at least 80 x 25")) << run.tmux().screen();
  run.tmux().send_keys("F3");
  std::this_thread::sleep_for(kPause);
  run.resize(80, 25);
  ASSERT_TRUE(run.tmux().wait_for_text("w20 c20")) << run.tmux().screen();
  expect_practice_paused(run);
}

TEST(TerminalPause, SuspendGivesTheTerminalBackAndContinueTakesItAgain) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  JobRun run(GROUPTRAINER_BINARY, "pause_suspend");
  start_practice(run.tmux());
  ASSERT_TRUE(run.raw());
  const std::string title = run.tmux().title();  // the program's, and that it runs silent
  EXPECT_TRUE(title.starts_with("grouptrainer ") && title.ends_with("; running silent")) << title;
  run.signal("TSTP");
  // Stopped, with the terminal as it was: line mode with echo, the cursor shown, its title.
  ASSERT_TRUE(run.tmux().wait_for([&] { return run.state() == 'T'; })) << run.state();
  ASSERT_TRUE(run.tmux().wait_for([&] { return run.cooked(); })) << run.settings();
  EXPECT_EQ(run.tmux().tmux("display -p -t t '#{cursor_flag}'"), "1\n");
  EXPECT_EQ(run.tmux().title(), run.tmux().title_before());
  run.tmux().send_keys("F3 z z");  // echoed by the terminal, never read by the program
  ASSERT_TRUE(run.tmux().wait_for_text("zz")) << run.tmux().screen();
  std::this_thread::sleep_for(kPause);
  run.signal("CONT");
  // Taken again: raw, the screen drawn afresh (the echo gone), the program's title.
  ASSERT_TRUE(run.tmux().wait_for([&] { return run.raw(); })) << run.settings();
  ASSERT_TRUE(run.tmux().wait_for([&] {
    return run.tmux().screen().find("zz") == std::string::npos;
  })) << run.tmux().screen();
  EXPECT_EQ(run.tmux().title(), title);
  expect_practice_paused(run);
  EXPECT_EQ(run.tmux().title(), run.tmux().title_before());  // saved once, put back once
}

TEST(TerminalPause, AfterAnUncaughtStopContinueTakesTheTerminalAgain) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  JobRun run(GROUPTRAINER_BINARY, "pause_stop");
  start_practice(run.tmux());
  run.signal("STOP");
  ASSERT_TRUE(run.tmux().wait_for([&] { return run.state() == 'T'; })) << run.state();
  // Something else writes on the terminal meanwhile.
  test_support::run_command("printf '\\033[2J\\033[HSCRIBBLE' > " + run.tty());
  ASSERT_TRUE(run.tmux().wait_for_text("SCRIBBLE")) << run.tmux().screen();
  run.signal("CONT");
  ASSERT_TRUE(run.tmux().wait_for([&] {
    const std::string screen = run.tmux().screen();
    return screen.find("SCRIBBLE") == std::string::npos &&
           screen.find(kStatus) != std::string::npos;
  })) << run.tmux().screen();
  EXPECT_TRUE(run.raw()) << run.settings();
  ASSERT_TRUE(run.end("M-x")) << run.tmux().history();
  EXPECT_EQ(run.tmux().title(), run.tmux().title_before());  // saved once, put back once
}

// One character at 5 wpm, skipped with F10 after about a second; with `pause`, the terminal
// is made too small for kPause in that second and a wrong answer typed meanwhile. Returns the
// reaction factor and the bad answers of the round.
std::pair<double, std::string> copydrill_round(bool pause) {
  JobRun run(COPYDRILL_BINARY, pause ? "pause_round" : "plain_round");
  TmuxTerminal& tmux = run.tmux();
  tmux.send_keys("x");
  EXPECT_TRUE(tmux.wait_for_text("S P E E D")) << tmux.screen();
  tmux.send_keys("5 Enter");
  EXPECT_TRUE(tmux.wait_for_text("N U M B E R")) << tmux.screen();
  tmux.send_keys("1 Enter");
  EXPECT_TRUE(tmux.wait_for_text("F10 = SKIP CHARACTER")) << tmux.screen();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  if (pause) {
    run.resize(60, 20);
    EXPECT_TRUE(tmux.wait_for_text("Please make it")) << tmux.screen();
    tmux.type("~");
    std::this_thread::sleep_for(kPause);
    run.resize(80, 25);
    EXPECT_TRUE(tmux.wait_for_text("F10 = SKIP CHARACTER")) << tmux.screen();
  }
  tmux.send_keys("F10");
  EXPECT_TRUE(tmux.wait_for_text("GO ANOTHER ROUND?")) << tmux.screen();
  const std::string counts = tmux.row(3);
  const std::size_t at = counts.find("OVERALL REACTION FACTOR:");
  const std::string answers = tmux.row(6);
  EXPECT_TRUE(run.end("n")) << tmux.history();
  const std::size_t bad = answers.find("BAD ANSWERS:");
  if (at == std::string::npos || bad == std::string::npos) return {-1.0, answers};
  return {std::strtod(counts.c_str() + at + 24, nullptr), answers.substr(bad)};
}

TEST(TerminalPause, ARoundCountsNoPassWhileTheTerminalIsTooSmall) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  const auto [plain_factor, plain_bad] = copydrill_round(false);
  const auto [paused_factor, paused_bad] = copydrill_round(true);
  // The answer loop counts 100 passes a second: the pause would add 300.
  ASSERT_GT(plain_factor, 90.0);
  EXPECT_LT(paused_factor, plain_factor + 100.0) << plain_factor;
  EXPECT_EQ(plain_bad, "BAD ANSWERS: 1");
  EXPECT_EQ(paused_bad, "BAD ANSWERS: 1");  // the key typed while paused was never read
}

}  // namespace
