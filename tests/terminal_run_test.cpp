// Runs the real binaries on a real terminal: inside tmux, typing with send-keys and reading the
// screen back with capture-pane. Skipped where tmux is not installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/process.h"
#include "tests/support/tmux_terminal.h"

namespace {

using Result = test_support::CommandResult;

Result run(const std::string& command) {
  return test_support::run_command(command);
}

bool have_tmux() {
  return test_support::TmuxTerminal::available();
}

// A terminal of the given size for one test.
class Tmux : public test_support::TmuxTerminal {
 public:
  Tmux(int columns, int rows, const std::string& command)
      : TmuxTerminal("terminal_run", columns, rows, command) {}
};

const std::string kProbe = TERMINAL_PROBE_BINARY;

TEST(TerminalRun, KeysReachTheProgramAndItsScreenStays) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux(80, 25, kProbe);
  ASSERT_TRUE(tmux.wait_for_text("KEY PROBE")) << tmux.screen();

  // Printable, Enter, a function key, an arrow, an Alt-letter, Ctrl-C, the F1 fallback.
  tmux.send_keys("a Enter F5 Up M-c C-c M-1");
  const std::string expected = "61:1E 0D:1C 00:3F 00:48 00:2E 03:2E 00:3B";
  EXPECT_TRUE(tmux.wait_for_text(expected)) << tmux.screen();
  // The Ctrl-Break key.
  tmux.send_keys("'C-\\'");
  EXPECT_TRUE(tmux.wait_for_text("BREAK 1")) << tmux.screen();

  tmux.send_keys("q");
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.ended(); })) << tmux.screen();
  EXPECT_EQ(tmux.exit_status(), 0) << tmux.history();
  // What the program left is still there, above where the shell goes on.
  const std::string after = tmux.history();
  EXPECT_NE(after.find("KEY PROBE"), std::string::npos) << after;
  EXPECT_NE(after.find(expected), std::string::npos) << after;
  EXPECT_NE(after.find("BYE"), std::string::npos) << after;
}

// Strings and reports a terminal sends are dropped whole: the first key the program sees is
// the one typed after them.
TEST(TerminalRun, TerminalStringsAndMouseReportsAreNoKeys) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux(80, 25, kProbe);
  ASSERT_TRUE(tmux.wait_for_text("KEY PROBE")) << tmux.screen();
  for (const char* bytes : {"\x1b]0;title\x07", "\x1b]11;rgb:0000/0000/0000\x1b\\",
                            "\x1bP1$r0m\x1b\\", "\x1b_Gi=1;OK\x1b\\", "\x1b[M !!"}) {
    tmux.type(bytes);
  }
  tmux.type("z");
  ASSERT_TRUE(tmux.wait_for_text("7A:2C")) << tmux.screen();
  EXPECT_EQ(tmux.row(2), "7A:2C") << tmux.screen();
  tmux.send_keys("q");
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.ended(); })) << tmux.screen();
}

TEST(TerminalRun, TooSmallShowsTheSizeMessageUntilResized) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux(80, 24, kProbe);
  ASSERT_TRUE(tmux.wait_for_text("Please make it at least 80 x 25")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("KEY PROBE"), std::string::npos);

  tmux.tmux("resize-window -t t -x 80 -y 25");
  EXPECT_TRUE(tmux.wait_for_text("KEY PROBE")) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("Please make it"), std::string::npos) << tmux.screen();

  // The emergency exit ends the program from its key wait.
  tmux.send_keys("'C-]'");
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.ended(); })) << tmux.screen();
  EXPECT_EQ(tmux.exit_status(), 1) << tmux.history();
}

// Without sound the program says so as it starts, in the terminal's title while it runs, and
// again below its last screen, with the title back as it was.
TEST(TerminalRun, TheNoAudioDeviceLineIsShownAgainBelowTheLastScreen) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux(80, 25, "env SDL_AUDIODRIVER=no-such-driver " + kProbe);
  ASSERT_TRUE(tmux.wait_for_text("KEY PROBE")) << tmux.screen();
  const std::string title = tmux.title();
  EXPECT_TRUE(title.starts_with("terminal_probe ")) << title;
  EXPECT_NE(title.find(" key probe "), std::string::npos) << title;
  EXPECT_NE(title.find(" no audio device ("), std::string::npos) << title;
  EXPECT_TRUE(title.ends_with("); running silent")) << title;
  tmux.send_keys("q");
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.ended(); })) << tmux.screen();
  EXPECT_EQ(tmux.title(), tmux.title_before());
  const std::string history = tmux.history();
  const std::string line = "terminal_probe: no audio device (";
  // Once as it starts, and once more on the terminal given back, after the program's screen.
  const std::size_t first = history.find(line);
  const std::size_t screen = history.find("BYE");
  const std::size_t again = history.find(line, screen);
  ASSERT_NE(first, std::string::npos) << history;
  EXPECT_LT(first, history.find("KEY PROBE")) << history;
  ASSERT_NE(again, std::string::npos) << history;
  EXPECT_EQ(history.find(line, again + 1), std::string::npos) << history;
  EXPECT_NE(tmux.screen().find(line), std::string::npos) << tmux.screen();
}

struct WayOut {
  const char* name;
  const char* keys;    // typed to end the program, or empty
  const char* signal;  // sent to end it, or empty
  int status;          // -1: any failure status (crashes end differently under sanitizers)
};

class TerminalWayOut : public testing::TestWithParam<WayOut> {};

// However the program ends, the terminal comes back: cooked mode with echo, cursor shown, and
// the program's last screen still there.
TEST_P(TerminalWayOut, GivesTheTerminalBack) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  const WayOut& way = GetParam();
  Tmux tmux(80, 25, kProbe);
  ASSERT_TRUE(tmux.wait_for_text("KEY PROBE")) << tmux.screen();
  tmux.tmux("send-keys -t t -l x");
  ASSERT_TRUE(tmux.wait_for_text("78:2D")) << tmux.screen();
  if (*way.keys != 0) tmux.send_keys(way.keys);
  if (*way.signal != 0) run(std::string("kill -") + way.signal + " " + std::to_string(tmux.pid()));
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.ended(); })) << tmux.screen();
  ASSERT_TRUE(
      tmux.wait_for([&] { return tmux.settings_after().find("speed") != std::string::npos; }));

  if (way.status >= 0) {
    EXPECT_EQ(tmux.exit_status(), way.status);
  } else {
    EXPECT_NE(tmux.exit_status(), 0);
  }
  std::string settings(1, ' ');
  settings += tmux.settings_after();
  settings += ' ';
  for (char& c : settings) {
    if (c == '\n') c = ' ';
  }
  for (const char* mode : {" icanon ", " echo ", " isig ", " icrnl ", " opost "}) {
    EXPECT_NE(settings.find(mode), std::string::npos) << mode << "\n" << settings;
  }
  EXPECT_EQ(tmux.tmux("display -p -t t '#{cursor_flag}'"), "1\n");
  const std::string after = tmux.history();
  EXPECT_NE(after.find("78:2D"), std::string::npos) << after;
}

const WayOut kWaysOut[] = {
    {"normal_end", "q", "", 0},
    {"exception", "E", "", 1},
    {"abort", "A", "", -1},
    {"segfault", "S", "", -1},
    {"emergency_exit", "'C-]'", "", 1},
    {"sigint", "", "INT", 128 + 2},
    {"sigterm", "", "TERM", 128 + 15},
    {"sighup", "", "HUP", 128 + 1},
    {"sigquit", "", "QUIT", 128 + 3},
    // Every other signal that ends a process gives the terminal back too.
    {"sigusr1", "", "USR1", 128 + 10},
    {"sigusr2", "", "USR2", 128 + 12},
    {"sigalrm", "", "ALRM", 128 + 14},
    {"sigvtalrm", "", "VTALRM", 128 + 26},
    {"sigprof", "", "PROF", 128 + 27},
    {"sigpipe", "", "PIPE", 128 + 13},
    {"sigio", "", "29", 128 + 29},
    {"sigrtmin_4", "", "38", 128 + 38},
    {"sigxcpu", "", "XCPU", -1},
    {"sigsys", "", "SYS", -1},
    {"sigtrap", "", "TRAP", -1},
};

INSTANTIATE_TEST_SUITE_P(All, TerminalWayOut, testing::ValuesIn(kWaysOut),
                         [](const testing::TestParamInfo<WayOut>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A file-size limit met by a sound file on a terminal run is a write's failure, told below the
// last screen as a full disk's is, not a signal that kills the program with the terminal raw.
TEST(TerminalRun, AFileSizeLimitOnTheSoundIsToldNotFatal) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  if (std::system("command -v prlimit >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "prlimit (util-linux) is missing";
  }
  const std::string wav =
      std::filesystem::temp_directory_path() / ("limited_" + std::to_string(getpid()) + ".wav");
  Tmux tmux(80, 25, "env SDL_AUDIODRIVER=dummy prlimit --fsize=16384 " + kProbe + " --wav " + wav);
  ASSERT_TRUE(tmux.wait_for_text("KEY PROBE")) << tmux.screen();
  // A second of sound is 96000 bytes: well past the limit, and the program goes on.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  tmux.tmux("send-keys -t t -l x");
  ASSERT_TRUE(tmux.wait_for_text("78:2D")) << tmux.screen();
  tmux.send_keys("q");
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.ended(); })) << tmux.screen();
  EXPECT_EQ(tmux.exit_status(), 2);
  EXPECT_NE(tmux.history().find("cannot write " + wav + ": File too large"), std::string::npos)
      << tmux.history();
  ASSERT_TRUE(tmux.wait_for([&] { return !tmux.settings_after().empty(); }));
  EXPECT_NE(tmux.settings_after().find(" icanon "), std::string::npos);
  std::filesystem::remove(wav);
}

// The programs themselves start on the terminal, draw, and end by the emergency exit from
// wherever they are, leaving it clean: no late answer of the terminal's lands in the shell's
// input (the line discipline would echo it as "^[[?").
TEST(TerminalRun, ProgramsStartAndEndOnTheTerminal) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  for (const std::string binary : {COPYDRILL_BINARY, GROUPTRAINER_BINARY}) {
    Tmux tmux(80, 25, binary);
    ASSERT_TRUE(tmux.wait_for([&] { return tmux.ended() || !tmux.screen().empty(); }));
    if (!tmux.ended()) tmux.send_keys("'C-]'");
    ASSERT_TRUE(tmux.wait_for([&] { return tmux.ended(); })) << tmux.screen();
    EXPECT_TRUE(tmux.exit_status() == 0 || tmux.exit_status() == 1) << binary;
    ASSERT_TRUE(tmux.wait_for([&] { return !tmux.settings_after().empty(); }));
    EXPECT_NE(tmux.settings_after().find(" icanon "), std::string::npos);
    EXPECT_EQ(tmux.history().find("^["), std::string::npos) << tmux.history();
  }
}

// The sending drill needs every key's release, which this terminal does not report: one line,
// naming the window and the page, below the terminal given back, and a failure's status.
TEST(TerminalRun, SendDrillWhereTheTerminalCannotReportReleasesSaysSoInOneLine) {
  if (!have_tmux()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux(80, 25, std::string(SENDDRILL_BINARY) + " --no-history");
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.ended(); })) << tmux.screen();
  EXPECT_EQ(tmux.exit_status(), 1);
  const std::string history = tmux.history();
  const std::string line = "senddrill: the terminal reports no key releases";
  const std::size_t at = history.find(line);
  ASSERT_NE(at, std::string::npos) << history;
  EXPECT_EQ(history.find(line, at + 1), std::string::npos) << history;
  const std::string said = history.substr(at, history.find('\n', at) - at);
  EXPECT_NE(said.find("--window"), std::string::npos) << said;
  EXPECT_NE(said.find("senddrill.html"), std::string::npos) << said;
  ASSERT_TRUE(tmux.wait_for([&] { return !tmux.settings_after().empty(); }));
  EXPECT_NE(tmux.settings_after().find(" icanon "), std::string::npos);
}

TEST(TerminalRun, WithoutATerminalSaysSoAndExits2) {
  for (const std::string binary : {COPYDRILL_BINARY, GROUPTRAINER_BINARY}) {
    const Result result = run(binary + " </dev/null");
    EXPECT_EQ(result.exit_code, 2) << binary;
    EXPECT_NE(result.output.find("needs a terminal"), std::string::npos) << result.output;
  }
}

TEST(TerminalRun, HelpNamesTheTerminalKeysAndVersionAnswers) {
  for (const std::string binary : {COPYDRILL_BINARY, GROUPTRAINER_BINARY}) {
    const Result help = run(binary + " --help");
    EXPECT_EQ(help.exit_code, 0);
    for (const char* text : {"Alt-1 .. Alt-9, Alt-0   F1 .. F10", "Ctrl-\\", "Ctrl-]"}) {
      EXPECT_NE(help.output.find(text), std::string::npos) << text << "\n" << help.output;
    }
    const Result version = run(binary + " --version");
    EXPECT_EQ(version.exit_code, 0);
    for (const char* text : {" 0.1.0\n", "License GPL-2.0-or-later", "console-data"}) {
      EXPECT_NE(version.output.find(text), std::string::npos) << text << "\n" << version.output;
    }
  }
}

}  // namespace
