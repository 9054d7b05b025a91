// A whole grouptrainer session on a real terminal, typed as a terminal types it, read back
// through tmux, with the sound captured and heard by an independent decoder. Skipped where
// tmux is missing (and the decoding where multimon-ng or sox is).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/independent_decoder.h"
#include "tests/support/morse_timing.h"
#include "tests/support/process.h"
#include "tests/support/tmux_terminal.h"
#include "tests/support/wav_reader.h"

namespace {

using test_support::TmuxTerminal;
namespace keys = test_support::keys;

const std::string kGroups = " 1=.EJIQ 2=?TYAZ 3=,RCSO 4=58NDP 5=62XHF 6=49MGU 7=70KBL 8=-31VW";

std::string status(int wpm, int char_rate, int group, int previous) {
  std::ostringstream line;
  line << 'w' << wpm << " c" << char_rate << ' ' << group << previous << kGroups;
  return line.str();
}

// The 25 rows the program left: what the terminal showed last, up to its status line (the
// terminal may have scrolled them up to make room for the shell's next line).
std::vector<std::string> left_screen(const TmuxTerminal& terminal, const std::string& status) {
  std::istringstream lines(terminal.history());
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  const auto last = std::find(rows.rbegin(), rows.rend(), status);
  if (last == rows.rend() || rows.rend() - last < 25) return {};
  const auto end = last.base();
  return {end - 25, end};
}

TEST(GroupTrainerSession, EveryKeyOfTheTrainerOnARealTerminal) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  const test_support::ScratchDirectory scratch("grouptrainer_session");
  const auto wav = scratch / "sound.wav";
  TmuxTerminal terminal("grouptrainer_session", 80, 25,
                        std::string(GROUPTRAINER_BINARY) + " --wav " + wav.string());

  // The three prompts, answered digit by digit, one with a correction.
  ASSERT_TRUE(terminal.wait_for_row(4, "Input words per minute rate -")) << terminal.screen();
  EXPECT_EQ(terminal.row(2), "* * * * *   TAMBRIX   * * * * *");
  terminal.type("2");
  terminal.type("0");
  terminal.type(keys::enter);
  ASSERT_TRUE(terminal.wait_for_text("Input character rate (wpm) -")) << terminal.screen();
  terminal.type("2");
  terminal.type("1");
  terminal.type(keys::backspace);
  terminal.type("0");
  terminal.type(keys::enter);
  ASSERT_TRUE(terminal.wait_for_text("Input audio frequency -")) << terminal.screen();
  terminal.type("700");
  terminal.type(keys::enter);

  ASSERT_TRUE(terminal.wait_for_row(24, "Press -ENTER- to continue...")) << terminal.screen();
  EXPECT_EQ(terminal.row(5), "F1...............................   .  E  J  I  Q");
  EXPECT_EQ(terminal.row(14), "F10.......Toggle between learn and practice modes");
  EXPECT_EQ(terminal.row(19), "Alt-X...........................Exit this program");
  terminal.type(keys::enter);
  ASSERT_TRUE(terminal.wait_for_row(24, status(20, 20, 1, 0))) << terminal.screen();
  EXPECT_EQ(terminal.screen().find("Press -ENTER-"), std::string::npos) << terminal.screen();

  // Learn mode: small letters come out as capitals; slash and "!" write nothing.
  for (const char c : std::string("par/is!")) terminal.type(std::string(1, c));
  ASSERT_TRUE(terminal.wait_for_row(0, "PARIS")) << terminal.screen();

  // Every group key, in the forms of three kinds of terminal, then F9 twice and once more.
  const std::string_view group_keys[] = {keys::f_linux[0], keys::f_vt220[1], keys::f_xterm[2],
                                         keys::f_linux[3], keys::f_linux[4], keys::f_xterm[5],
                                         keys::f_xterm[6], keys::f_xterm[7]};
  for (int group = 1; group <= 8; ++group) {
    terminal.type(group_keys[group - 1]);
    ASSERT_TRUE(terminal.wait_for_row(24, status(20, 20, group, 0))) << group << terminal.screen();
  }
  terminal.type(keys::f_xterm[8]);
  ASSERT_TRUE(terminal.wait_for_row(24, status(20, 20, 8, 1))) << terminal.screen();
  terminal.type(keys::f_xterm[8]);
  ASSERT_TRUE(terminal.wait_for_row(24, status(20, 20, 8, 0))) << terminal.screen();
  terminal.type(keys::f_xterm[8]);
  ASSERT_TRUE(terminal.wait_for_row(24, status(20, 20, 8, 1))) << terminal.screen();

  // The row-24 prompts; the status line comes back over each.
  terminal.type(keys::alt('c'));
  ASSERT_TRUE(terminal.wait_for_row(24, "Character rate = 20.  Input new rate -"))
      << terminal.screen();
  for (const std::string_view key : {std::string_view("2"), std::string_view("6"), keys::backspace,
                                     std::string_view("5"), keys::enter}) {
    terminal.type(key);
  }
  ASSERT_TRUE(terminal.wait_for_row(24, status(20, 25, 8, 1))) << terminal.screen();
  terminal.type(keys::alt('w'));
  ASSERT_TRUE(terminal.wait_for_row(24, "Wpm rate = 20.  Input new rate -")) << terminal.screen();
  terminal.type("15");
  terminal.type(keys::enter);
  ASSERT_TRUE(terminal.wait_for_row(24, status(15, 25, 8, 1))) << terminal.screen();
  terminal.type(keys::alt('f'));
  ASSERT_TRUE(terminal.wait_for_row(24, "Frequency = 700.  Input new frequency -"))
      << terminal.screen();
  terminal.type("800");
  terminal.type(keys::enter);
  ASSERT_TRUE(terminal.wait_for_row(24, status(15, 25, 8, 1))) << terminal.screen();
  EXPECT_EQ(terminal.row(0), "PARIS");

  // Alt-H: the help again; after Enter the text so far is gone.
  terminal.type(keys::alt('h'));
  ASSERT_TRUE(terminal.wait_for_row(24, "Press -ENTER- to continue...")) << terminal.screen();
  terminal.type(keys::enter);
  ASSERT_TRUE(terminal.wait_for_row(24, status(15, 25, 8, 1))) << terminal.screen();
  EXPECT_EQ(terminal.row(0), "");
  terminal.type("e");
  ASSERT_TRUE(terminal.wait_for_row(0, "E")) << terminal.screen();

  // Back to the first group alone, for practice.
  terminal.type(keys::f_linux[0]);
  ASSERT_TRUE(terminal.wait_for_row(24, status(15, 25, 1, 1))) << terminal.screen();
  terminal.type(keys::f_xterm[8]);
  ASSERT_TRUE(terminal.wait_for_row(24, status(15, 25, 1, 0))) << terminal.screen();

  // Practice: two groups and more, then Alt-X, which lets the character under way finish. E is
  // written before it sounds; the pause lets it end, so the practice stream is heard apart.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  terminal.type(keys::f_xterm[9]);
  ASSERT_TRUE(terminal.wait_for([&] { return terminal.row(0).size() >= 1 + 5 + 1 + 5; }))
      << terminal.screen();
  const std::string practised = terminal.row(0);
  terminal.type(keys::alt('x'));
  ASSERT_TRUE(terminal.wait_for([&] { return terminal.ended(); })) << terminal.screen();
  EXPECT_EQ(terminal.exit_status(), 0);
  // What the trainer left stays, above where the shell goes on.
  const std::vector<std::string> left = left_screen(terminal, status(15, 25, 1, 0));
  ASSERT_EQ(left.size(), 25u) << terminal.history();
  EXPECT_TRUE(left[0].starts_with(practised.substr(0, 1 + 5 + 1 + 5))) << left[0];
  EXPECT_EQ(left[0][0], 'E') << left[0];
  EXPECT_EQ(left[0][6], ' ') << left[0];  // the first group of five, then its space
  for (std::size_t i = 1; i < 1 + 5 + 1 + 5; ++i) {
    if (i == 6) continue;
    EXPECT_NE(std::string(".EJIQ").find(left[0][i]), std::string::npos) << left[0];
  }
  std::string shown;
  for (int row = 0; row < 24; ++row) shown += left[static_cast<std::size_t>(row)];

  if (!proof::independent_decoder_available()) {
    GTEST_SKIP() << "multimon-ng or sox is missing";
  }
  // Alt-F 800 asked for divider 1331000 / 800 = 1663: the last tone is at that pitch.
  const auto sound = proof::read_wav(wav.string());
  ASSERT_TRUE(sound.has_value());
  const auto tones = proof::keyed_tones(sound->samples);
  ASSERT_FALSE(tones.empty());
  EXPECT_NEAR(pc::audio::pitch_from_zero_crossings(
                  sound->samples, static_cast<std::size_t>(tones.back().on) + 100,
                  static_cast<std::size_t>(tones.back().off) - 100),
              1193182.0 / 1663.0, 1.0);
  // PARIS was typed ahead, so its letters ran together; what follows the help screen (E, typed
  // alone, then the practice stream) must decode to itself. A 50 ms dot tells apart the 60 ms
  // dots of 20 wpm and the 40 ms of 25.
  const std::string decoded = proof::decode_independently(wav.string(), 50);
  const std::string expected = proof::as_decoded(shown);
  ASSERT_GE(decoded.size(), expected.size()) << decoded;
  EXPECT_EQ(decoded.substr(decoded.size() - expected.size()), expected);
}

}  // namespace
