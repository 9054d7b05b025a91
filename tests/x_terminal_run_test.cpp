// Runs the real binaries in real terminal emulators (Debian's xterm, rxvt-unicode and kitty) on an
// X server of the test's own, with keys pressed as X key events. Skipped where Xvfb, xdotool, xwd,
// ImageMagick or the emulator is missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/pixels/pc_palette.h"
#include "pc/video.h"
#include "tests/support/probe_screen.h"
#include "tests/support/process.h"
#include "tests/support/x_terminal.h"

namespace {

using test_support::RgbImage;
using test_support::XServer;
using test_support::XTerminal;

const std::string kProbe = TERMINAL_PROBE_BINARY;

// Xterm with a font that has the braille patterns, and rxvt-unicode with the same.
const std::string kXterm = "xterm -fa 'DejaVu Sans Mono' -fs 12";
const std::string kRxvt = "urxvt -fn 'xft:DejaVu Sans Mono:pixelsize=15'";
// kitty, which speaks the keyboard protocol that reports releases; none of the user's settings.
const std::string kKitty = "kitty --config NONE -o font_size=10";

// Why the test cannot run here, or empty.
std::string missing_for(const std::string& emulator) {
  std::string missing = XServer::missing_tools();
  const std::string program = emulator.substr(0, emulator.find(' '));
  if (test_support::run_command("command -v " + program).exit_code != 0) {
    missing += (missing.empty() ? "" : ", ") + program;
  }
  return missing;
}

// The probe's log: "ready", then a line a key or Ctrl-Break.
std::vector<std::string> log_lines(const XTerminal& terminal) {
  std::istringstream in(test_support::read_file(terminal.file("probe.log")));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The probe, logging to its terminal's directory (where commands start).
const std::string kProbeCommand = "env TERMINAL_PROBE_LOG=probe.log " + kProbe;

struct Emulator {
  const char* name;
  std::string command;
};

void PrintTo(const Emulator& e, std::ostream* os) {
  *os << e.name;
}

class RealTerminalKeys : public testing::TestWithParam<Emulator> {};

// Keys pressed on the X keyboard reach the program as the PC's keys, in order; in kitty through
// its keyboard protocol, the same keys.
TEST_P(RealTerminalKeys, ReachTheProgramAsPcKeys) {
  const Emulator& emulator = GetParam();
  if (const std::string missing = missing_for(emulator.command); !missing.empty()) {
    GTEST_SKIP() << "not installed: " << missing;
  }
  XServer server;
  ASSERT_TRUE(server.running());
  XTerminal probe(server, "keys", emulator.command, kProbeCommand);
  ASSERT_TRUE(probe.wait_for([&] { return !log_lines(probe).empty(); }));

  struct Step {
    const char* keys;
    std::vector<std::string> expected;
  };
  const Step steps[] = {
      {"x", {"78:2D"}},
      {"F1 F5 F10 F12", {"00:3B", "00:3F", "00:44", "00:86"}},
      {"alt+x alt+c alt+f alt+h alt+w", {"00:2D", "00:2E", "00:21", "00:23", "00:11"}},
      {"alt+1 alt+0", {"00:3B", "00:44"}},
      {"ctrl+backslash", {"BREAK"}},
      {"Escape", {"1B:01"}},
      {"q", {"71:10"}},
  };
  std::vector<std::string> expected = {"ready"};
  for (const Step& step : steps) {
    probe.press(step.keys);
    expected.insert(expected.end(), step.expected.begin(), step.expected.end());
    EXPECT_TRUE(probe.wait_for([&] { return log_lines(probe).size() >= expected.size(); }))
        << step.keys;
    EXPECT_EQ(log_lines(probe), expected) << emulator.name << ": " << step.keys;
  }
  ASSERT_TRUE(probe.wait_for([&] { return probe.ended(); }));
  EXPECT_EQ(probe.exit_status(), 0);
}

INSTANTIATE_TEST_SUITE_P(Emulators, RealTerminalKeys,
                         testing::Values(Emulator{"xterm", kXterm}, Emulator{"urxvt", kRxvt},
                                         Emulator{"kitty", kKitty}),
                         [](const testing::TestParamInfo<Emulator>& param_info) {
                           return std::string(param_info.param.name);
                         });

struct ReleaseCase {
  const char* name;
  std::string emulator;
  bool releases;
};

void PrintTo(const ReleaseCase& c, std::ostream* os) {
  *os << c.name;
}

class RealTerminalKeyReleases : public testing::TestWithParam<ReleaseCase> {};

// In kitty the space bar and both Ctrls, pressed and let go alone and together, reach the
// machine as their make and break codes in order, the keys they type as ever; in xterm the
// machine says no releases come, and the keys are as ever. How long the start took (the
// questions answered) is recorded beside.
TEST_P(RealTerminalKeyReleases, ReachTheMachineWhereTheTerminalReportsThem) {
  const ReleaseCase& c = GetParam();
  if (const std::string missing = missing_for(c.emulator); !missing.empty()) {
    GTEST_SKIP() << "not installed: " << missing;
  }
  XServer server;
  ASSERT_TRUE(server.running());
  XTerminal probe(server, "releases", c.emulator, "env TERMINAL_PROBE_CODES=1 " + kProbeCommand);
  ASSERT_TRUE(probe.wait_for([&] { return !log_lines(probe).empty(); }));
  const std::string ready = log_lines(probe).front();
  EXPECT_TRUE(ready.starts_with(c.releases ? "ready: releases reported, started at "
                                           : "ready: no releases, started at "))
      << ready;
  RecordProperty("start", ready.substr(ready.find("started at ") + 11));
  std::cout << c.name << ": " << ready << "\n";

  // By keycode (the US layout's space 65, left Ctrl 37, right Ctrl 105), one at a time and
  // overlapping; then x, then q to end.
  probe.send(
      "keydown 65 keyup 65 keydown 37 keyup 37 keydown 105 keyup 105 keydown 37 "
      "keydown 105 keyup 37 keyup 105 key --delay 30 x q");
  ASSERT_TRUE(probe.wait_for([&] { return probe.ended(); }));
  EXPECT_EQ(probe.exit_status(), 0);
  std::vector<std::string> codes, keys;
  for (const std::string& line : log_lines(probe)) {
    if (line == ready) continue;
    (line.starts_with("make ") || line.starts_with("break ") ? codes : keys).push_back(line);
  }
  EXPECT_EQ(keys, (std::vector<std::string>{"20:39", "78:2D", "71:10"}));
  std::vector<std::string> expected;
  if (c.releases) {
    expected = {"make 39",     "break 39", "make 1D",    "break 1D", "make E0 1D",
                "break E0 1D", "make 1D",  "make E0 1D", "break 1D", "break E0 1D",
                "make 2D",     "break 2D", "make 10"};
  }
  // q's break, when it came before the probe had read q.
  if (codes.size() == expected.size() + 1 && codes.back() == "break 10") codes.pop_back();
  EXPECT_EQ(codes, expected);
}

INSTANTIATE_TEST_SUITE_P(Emulators, RealTerminalKeyReleases,
                         testing::Values(ReleaseCase{"kitty", kKitty, true},
                                         ReleaseCase{"xterm", kXterm, false}),
                         [](const testing::TestParamInfo<ReleaseCase>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A suspension (SIGTSTP; here, in a process group no shell controls, the stop itself is
// discarded) pops kitty's flags with the rest of the terminal given back and pushes them again
// once the terminal is taken back: releases come as before, and after the end the flags are
// as they were.
TEST(RealTerminalKeyReleases, ComeAgainAfterASuspension) {
  if (const std::string missing = missing_for(kKitty); !missing.empty()) {
    GTEST_SKIP() << "not installed: " << missing;
  }
  XServer server;
  ASSERT_TRUE(server.running());
  XTerminal probe(server, "suspended", kKitty, "env TERMINAL_PROBE_CODES=1 " + kProbeCommand);
  ASSERT_TRUE(probe.wait_for([&] { return !log_lines(probe).empty(); }));
  ASSERT_EQ(log_lines(probe).front().find("ready: releases reported"), 0u);
  kill(probe.pid(), SIGTSTP);
  // Spaces until one comes through as codes again (those typed while the terminal was given
  // back are dropped).
  const auto made = [&] {
    const std::vector<std::string> lines = log_lines(probe);
    return std::find(lines.begin(), lines.end(), "make 39") != lines.end();
  };
  ASSERT_TRUE(probe.wait_for([&] {
    if (made()) return true;
    probe.send("keydown 65 keyup 65");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return made();
  }));
  probe.press("q");
  ASSERT_TRUE(probe.wait_for([&] { return probe.ended(); }));
  EXPECT_EQ(probe.exit_status(), 0);
  const std::vector<std::string> lines = log_lines(probe);
  const auto first = std::find(lines.begin(), lines.end(), "make 39");
  ASSERT_NE(first, lines.end());
  EXPECT_NE(std::find(first, lines.end(), "break 39"), lines.end());
  EXPECT_EQ(probe.keyboard_flags_before(), 0);
  EXPECT_EQ(probe.keyboard_flags_after(), 0);
}

// The trainer's hot keys are Alt keys: in xterm, whose Alt by default sets the eighth bit,
// Alt-X in learn mode ends the trainer.
TEST(RealTerminalPrograms, AltXEndsTheGroupTrainerInXterm) {
  if (const std::string missing = missing_for(kXterm); !missing.empty()) {
    GTEST_SKIP() << "not installed: " << missing;
  }
  XServer server;
  ASSERT_TRUE(server.running());
  XTerminal terminal(server, "grouptrainer", kXterm, GROUPTRAINER_BINARY);
  // Keys typed before the program has taken the terminal would meet the line discipline
  // (Return read as Ctrl-J), so the typing waits for its raw mode.
  ASSERT_TRUE(terminal.wait_for([&] {
    std::error_code error;
    const auto tty =
        std::filesystem::read_symlink("/proc/" + std::to_string(terminal.pid()) + "/fd/0", error);
    return !error && test_support::run_command("stty -a -F " + tty.string() + " 2>/dev/null")
                             .output.find("-icanon") != std::string::npos;
  }));
  // Typed ahead: 13 and 18 words a minute, 700 Hz, past the help screen into learn mode.
  terminal.press("1 3 Return 1 8 Return 7 0 0 Return Return");
  terminal.press("alt+x");
  ASSERT_TRUE(terminal.wait_for([&] { return terminal.ended(); }));
  EXPECT_EQ(terminal.exit_status(), 0);
}

struct WayOut {
  const char* name;
  std::string emulator;
  const char* keys;  // pressed to end the program, or empty
  int signal;        // sent to end it, or 0
  int status;        // -1: any failure status (crashes end differently under sanitizers)
};

void PrintTo(const WayOut& w, std::ostream* os) {
  *os << w.name;
}

class RealTerminalWayOut : public testing::TestWithParam<WayOut> {};

// However the program ends, the terminal's modes are as they were before it (Meta and Alt
// sending Esc or not, cursor shown, autowrap, cursor keys) and so is the line discipline. While
// it runs, the window's title says what runs and that it runs silent; afterwards it is the
// title from before, where the terminal keeps titles on a stack (xterm; rxvt-unicode has none).
TEST_P(RealTerminalWayOut, LeavesTheModesAndTheTitleAsTheyWere) {
  const WayOut& way = GetParam();
  if (const std::string missing = missing_for(way.emulator); !missing.empty()) {
    GTEST_SKIP() << "not installed: " << missing;
  }
  XServer server;
  ASSERT_TRUE(server.running());
  XTerminal probe(server, "way_out", way.emulator,
                  "env SDL_AUDIODRIVER=no-such-driver " + kProbeCommand);
  ASSERT_TRUE(probe.wait_for([&] { return !log_lines(probe).empty(); }));
  const auto running_title = [&] {
    const std::string title = probe.title();
    return title.starts_with("terminal_probe \u2014 key probe \u2014 no audio device (") &&
           title.ends_with("); running silent");
  };
  EXPECT_TRUE(probe.wait_for(running_title)) << probe.title();
  probe.press("x");
  ASSERT_TRUE(probe.wait_for([&] { return log_lines(probe).size() == 2; }));
  if (*way.keys != 0) probe.press(way.keys);
  if (way.signal != 0) kill(probe.pid(), way.signal);
  ASSERT_TRUE(probe.wait_for([&] { return probe.ended(); }));

  if (way.status >= 0) {
    EXPECT_EQ(probe.exit_status(), way.status);
  } else {
    EXPECT_NE(probe.exit_status(), 0);
  }
  if (way.emulator.starts_with("xterm")) {
    EXPECT_TRUE(probe.wait_for([&] { return probe.title() == probe.own_title(); }))
        << probe.title();
  }
  const std::map<int, int> before = probe.modes_before();
  for (const int mode : {1036, 1039, 25, 7, 1}) EXPECT_TRUE(before.contains(mode)) << mode;
  EXPECT_EQ(probe.modes_after(), before);
  // The keyboard protocol's flags as they were, where the terminal has them (kitty).
  if (way.emulator.starts_with("kitty")) {
    EXPECT_EQ(probe.keyboard_flags_before(), 0);
  }
  EXPECT_EQ(probe.keyboard_flags_after(), probe.keyboard_flags_before());
  std::string settings(1, ' ');
  settings += probe.settings_after();
  settings += ' ';
  std::replace(settings.begin(), settings.end(), '\n', ' ');
  for (const char* mode : {" icanon ", " echo ", " isig ", " icrnl ", " opost "}) {
    EXPECT_NE(settings.find(mode), std::string::npos) << mode << "\n" << settings;
  }
}

// The sending drill in kitty: a PARIS keyed on the space bar with real X presses and releases
// (6 wpm, one xdotool run so that its sleeps time the marks) is read and kept in the history, and
// after a Ctrl-Break the terminal's keyboard protocol, modes and line discipline are as before.
TEST(RealTerminalSending, APARISKeyedInKittyIsReadAndTheTerminalGivenBack) {
  if (const std::string missing = missing_for(kKitty); !missing.empty()) {
    GTEST_SKIP() << "not installed: " << missing;
  }
  XServer server;
  ASSERT_TRUE(server.running());
  XTerminal drill(server, "sending", kKitty,
                  "env SDL_AUDIODRIVER=no-such-driver " + std::string(SENDDRILL_BINARY) +
                      " --history history.sqlite3");
  // Running once its terminal is raw (kitty may be slow to show a title on a loaded machine).
  ASSERT_TRUE(drill.wait_for([&] {
    std::error_code error;
    const auto tty =
        std::filesystem::read_symlink("/proc/" + std::to_string(drill.pid()) + "/fd/0", error);
    return !error && test_support::run_command("stty -a -F " + tty.string() + " 2>/dev/null")
                             .output.find("-icanon") != std::string::npos;
  }));
  // 6 wpm, 700 Hz, the straight key, free sending; then the word, and time for its word space.
  std::string keys = "key --delay 100 6 Return Return 1 Return 3 Return sleep 1";
  for (const char* pattern : {".--.", ".-", ".-.", "..", "..."}) {
    for (const char* e = pattern; *e != 0; ++e) {
      keys +=
          std::string(" keydown 65 sleep ") + (*e == '-' ? "0.6" : "0.2") + " keyup 65 sleep 0.2";
    }
    keys += " sleep 0.4";
  }
  drill.send(keys + " sleep 3");
  drill.press("ctrl+backslash");
  ASSERT_TRUE(drill.wait_for([&] { return drill.ended(); }));
  EXPECT_EQ(drill.exit_status(), 0);
  EXPECT_EQ(drill.keyboard_flags_before(), 0);
  EXPECT_EQ(drill.keyboard_flags_after(), 0);
  EXPECT_EQ(drill.modes_after(), drill.modes_before());
  const std::string settings = drill.settings_after();
  EXPECT_NE(settings.find(" icanon"), std::string::npos) << settings;
  // What was read, as the history keeps it: each of the word's characters sent once, freely.
  const test_support::CommandResult report = test_support::run_command(
      std::string(SENDDRILL_BINARY) + " --report --report-format csv --history " +
      drill.file("history.sqlite3").string());
  ASSERT_EQ(report.exit_code, 0) << report.output;
  std::string read;
  std::istringstream rows(report.output);
  for (std::string row; std::getline(rows, row);) {
    if (row.starts_with("character,") && row.size() > 11) read += row[10];
  }
  std::sort(read.begin(), read.end());
  EXPECT_EQ(read, "AIPRS") << report.output;
}

// xterm with Meta already sending Esc: the program must leave it so, not merely reset it.
const std::string kXtermMetaEsc = kXterm + " -xrm 'XTerm*metaSendsEscape: true'";

const WayOut kWaysOut[] = {
    {"xterm_normal_end", kXterm, "q", 0, 0},
    {"xterm_segfault", kXterm, "S", 0, -1},
    {"xterm_sigterm", kXterm, "", SIGTERM, 128 + SIGTERM},
    {"xterm_emergency_exit", kXterm, "ctrl+bracketright", 0, 1},
    {"xterm_meta_sends_esc_normal_end", kXtermMetaEsc, "q", 0, 0},
    {"xterm_meta_sends_esc_segfault", kXtermMetaEsc, "S", 0, -1},
    {"urxvt_normal_end", kRxvt, "q", 0, 0},
    {"urxvt_segfault", kRxvt, "S", 0, -1},
    {"kitty_normal_end", kKitty, "q", 0, 0},
    {"kitty_sigterm", kKitty, "", SIGTERM, 128 + SIGTERM},
    {"kitty_segfault", kKitty, "S", 0, -1},
};

INSTANTIATE_TEST_SUITE_P(All, RealTerminalWayOut, testing::ValuesIn(kWaysOut),
                         [](const testing::TestParamInfo<WayOut>& param_info) {
                           return std::string(param_info.param.name);
                         });

// What the screenshot shows of the title: its colours and shapes.
struct TitleShot {
  int largest_line = 0;  // pixels in the largest 8-connected patch of the line colour
  int star_pixels = 0;   // pixels in the star colour that no line has (magenta)
  int star_width = 0;    // the star field's extent
  int star_height = 0;
  std::map<int, int> star_sizes;  // how many magenta patches have each size in pixels
  std::uint32_t star_colour = 0;  // the magenta of the first star
};

// The title's light cyan and light magenta, as the CGA has them or as a terminal's palette
// does; a colour that is neither is 0.
std::uint32_t colour_class(std::uint32_t rgb) {
  const std::uint32_t r = rgb >> 16, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
  if (r < 0x80 && g > 0xC0 && b > 0xC0) return 0x55FFFF;
  if (r > 0xC0 && g < 0x80 && b > 0xC0) return 0xFF55FF;
  return 0;
}

TitleShot look_at_title(const RgbImage& image) {
  constexpr std::uint32_t kCyan = 0x55FFFF, kMagenta = 0xFF55FF;
  TitleShot shot;
  std::vector<char> seen(static_cast<std::size_t>(image.width * image.height), 0);
  int left = image.width, right = -1, top = image.height, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::uint32_t colour = colour_class(image.pixel(x, y));
      if ((colour != kCyan && colour != kMagenta) ||
          seen[static_cast<std::size_t>(y * image.width + x)]) {
        continue;
      }
      // One patch of this colour, 8-connected.
      int size = 0;
      std::vector<std::pair<int, int>> stack = {{x, y}};
      seen[static_cast<std::size_t>(y * image.width + x)] = 1;
      while (!stack.empty()) {
        const auto [px, py] = stack.back();
        stack.pop_back();
        ++size;
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = px + dx, ny = py + dy;
            if (nx < 0 || ny < 0 || nx >= image.width || ny >= image.height) continue;
            const std::size_t at = static_cast<std::size_t>(ny * image.width + nx);
            if (seen[at] || colour_class(image.pixel(nx, ny)) != colour) continue;
            seen[at] = 1;
            stack.emplace_back(nx, ny);
          }
        }
      }
      if (colour == kCyan) {
        shot.largest_line = std::max(shot.largest_line, size);
      } else {
        if (shot.star_pixels == 0) shot.star_colour = image.pixel(x, y);
        shot.star_pixels += size;
        ++shot.star_sizes[size];
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  shot.star_width = right - left + 1;
  shot.star_height = bottom - top + 1;
  return shot;
}

// The title in copydrill on xterm as a VT340 is a sixel image: lines are continuous and each
// star is one square of the image's scale, in the CGA colours. As a VT100, xterm gets braille.
TEST(RealTerminalTitle, IsSixelOnAVt340AndBrailleOnAVt100) {
  if (const std::string missing = missing_for(kXterm); !missing.empty()) {
    GTEST_SKIP() << "not installed: " << missing;
  }
  for (const bool vt340 : {true, false}) {
    XServer server;
    ASSERT_TRUE(server.running());
    XTerminal terminal(server, vt340 ? "vt340" : "vt100",
                       kXterm + (vt340 ? " -ti vt340" : " -ti vt100"), COPYDRILL_BINARY);
    // The star field is drawn at once and stays; the lines turn and grow for about four
    // seconds. The largest line seen over a few shots tells sixel from braille.
    TitleShot shot;
    int largest_line = 0, shots = 0;
    ASSERT_TRUE(terminal.wait_for([&] {
      shot = look_at_title(server.screenshot());
      if (shot.star_pixels < 100 || shot.largest_line == 0) return false;
      largest_line = std::max(largest_line, shot.largest_line);
      return largest_line > 200 || ++shots == 10;
    }));
    terminal.press("ctrl+bracketright");
    ASSERT_TRUE(terminal.wait_for([&] { return terminal.ended(); }));
    if (vt340) {
      EXPECT_GT(largest_line, 200) << "lines are not continuous";
      // A star is one pixel of the PC's screen: on the terminal a patch as wide as the
      // terminal pixels that fall in one of its pixels across (of w = 80 cells' width / 320,
      // the whole or the next) and as tall (of h = 25 cells' height / 200); the most common
      // patch, as stars that touch make bigger ones. The stars span more than 300 x 180 of the
      // screen's pixels and at most all of it, so w is within star_width / 320 and / 300.
      const auto common = std::max_element(shot.star_sizes.begin(), shot.star_sizes.end(),
                                           [](auto a, auto b) { return a.second < b.second; });
      EXPECT_GE(common->first, (shot.star_width / 320) * (shot.star_height / 200));
      EXPECT_LE(common->first, (shot.star_width / 300 + 1) * (shot.star_height / 180 + 1));
      // CGA's light magenta, through the sixel palette's percentages (55h is 33 %, 54h).
      EXPECT_NEAR(static_cast<int>(shot.star_colour >> 8 & 0xFF), 0x55, 2);
      EXPECT_EQ(shot.star_colour & 0xFF00FF, 0xFF00FFu);
    } else {
      EXPECT_LT(largest_line, 40) << "braille dots are apart";
    }
  }
}

// What a screenshot shows of the probe's graphics screen.
struct PictureCheck {
  int left = 0, top = 0;  // the image's top left on the screenshot
  int cell_width = 0, cell_height = 0;
  int wrong = -1;    // pixels of the 80 x 25 cells that are not the PC's screen there
  int outside = -1;  // pixels of the terminal's border around them that are not its background
};

PictureCheck check_picture(const RgbImage& image, const pc::VideoSnapshot& snap) {
  PictureCheck check;
  // The frame of light cyan along the screen's edges: the image's extent.
  int left = image.width, right = -1, top = image.height, bottom = -1;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (colour_class(image.pixel(x, y)) != 0x55FFFF) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  const int width = right - left + 1, height = bottom - top + 1;
  if (right < 0 || width % 80 != 0 || height % 25 != 0) return check;
  check.left = left;
  check.top = top;
  check.cell_width = width / 80;
  check.cell_height = height / 25;
  // Each terminal cell holds the PC's pixels of its text cell (8 x 8 pixels; at 40 columns one
  // of two terminal cells per text cell), each terminal pixel the one it lies over.
  const auto palette = pc::pixels::graphics_palette(snap.mode);
  const auto near = [](std::uint32_t a, std::uint32_t b) {
    for (const int shift : {0, 8, 16}) {
      if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) >
          3) {
        return false;
      }
    }
    return true;
  };
  check.wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int px = x / check.cell_width * 4 + x % check.cell_width * 4 / check.cell_width;
      const int py = y / check.cell_height * 8 + y % check.cell_height * 8 / check.cell_height;
      if (!near(image.pixel(left + x, top + y), pc::pixels::cga_rgb(palette[snap.pixel(px, py)]))) {
        ++check.wrong;
      }
    }
  }
  // xterm's border of two pixels around the cells, all in its background (as at the border's
  // top left, which an image placed at the top left does not reach).
  if (left < 2 || top < 2 || left + width + 2 > image.width || top + height + 2 > image.height) {
    return check;
  }
  const std::uint32_t background = image.pixel(left - 2, top - 2);
  check.outside = 0;
  for (int y = top - 2; y < top + height + 2; ++y) {
    for (int x = left - 2; x < left + width + 2; ++x) {
      const bool border = y < top || y >= top + height || x < left || x >= left + width;
      if (border && !near(image.pixel(x, y), background)) ++check.outside;
    }
  }
  return check;
}

struct Font {
  const char* name;  // the cell size it gives, about
  const char* size;  // xterm's -fs
};

void PrintTo(const Font& f, std::ostream* os) {
  *os << f.name;
}

class RealTerminalSixel : public testing::TestWithParam<Font> {};

// A graphics screen on xterm as a VT340 is one image over the terminal's 80 x 25 cells at the
// cell size the terminal has: every pixel of the cells is the PC's pixel that falls there (so
// each text is there once, in its cell, and the cursor block in the image), and nothing of it
// lies outside them.
TEST_P(RealTerminalSixel, FillsTheCellsWithTheScreen) {
  const Font& font = GetParam();
  const std::string emulator =
      std::string("xterm -ti vt340 -fa 'DejaVu Sans Mono' -fs ") + font.size;
  if (const std::string missing = missing_for(emulator); !missing.empty()) {
    GTEST_SKIP() << "not installed: " << missing;
  }
  pc::Video video;
  test_support::draw_probe_graphics(video);
  const pc::VideoSnapshot snap = video.snapshot();

  XServer server;
  ASSERT_TRUE(server.running());
  XTerminal probe(server, font.name, emulator,
                  "env TERMINAL_PROBE_LOG=probe.log TERMINAL_PROBE_SCREEN=graphics " + kProbe);
  ASSERT_TRUE(probe.wait_for([&] { return !log_lines(probe).empty(); }));
  PictureCheck check;
  EXPECT_TRUE(probe.wait_for([&] {
    check = check_picture(server.screenshot(), snap);
    return check.wrong == 0 && check.outside == 0;
  }));
  RecordProperty("cell",
                 std::to_string(check.cell_width) + "x" + std::to_string(check.cell_height));
  EXPECT_GT(check.cell_width, 0) << "no image of 80 x 25 cells";
  EXPECT_EQ(check.wrong, 0) << check.cell_width << " x " << check.cell_height << " cells";
  EXPECT_EQ(check.outside, 0) << check.cell_width << " x " << check.cell_height << " cells";
  probe.press("q");
  ASSERT_TRUE(probe.wait_for([&] { return probe.ended(); }));
  EXPECT_EQ(probe.exit_status(), 0);
}

// DejaVu Sans Mono (which scripts/deps installs) at sizes that give cells of about these sizes.
const Font kFonts[] = {
    {"six_by_thirteen", "7"},
    {"eight_by_sixteen", "9.2"},
    {"eight_by_seventeen", "10"},
    {"ten_by_twenty", "12"},
};

INSTANTIATE_TEST_SUITE_P(Fonts, RealTerminalSixel, testing::ValuesIn(kFonts),
                         [](const testing::TestParamInfo<Font>& param_info) {
                           return std::string(param_info.param.name);
                         });

}  // namespace
