// A whole copydrill session on a real terminal: the test listens to the sound as it is
// captured, as a user listens, and answers by what it heard: wrong, repeated, right, skipped,
// over two rounds; then the whole capture is heard again by an independent decoder. The screen
// is read where the 40-column text is drawn at double width, so columns count double there.
// Skipped where tmux is missing (and the independent decoding where multimon-ng or sox is).
#include <gtest/gtest.h>

#include <bit>
#include <cctype>
#include <filesystem>
#include <string>
#include <utility>

#include "tests/support/independent_decoder.h"
#include "tests/support/morse_timing.h"
#include "tests/support/process.h"
#include "tests/support/tmux_terminal.h"
#include "tests/support/wav_reader.h"

namespace {

using test_support::TmuxTerminal;
namespace keys = test_support::keys;

// A dot at 20 wpm (36 fast ticks) in samples; the dashes and dots of 25 wpm read right by it.
constexpr double kDot = 36 * 2048.0 / 1193180.0 * 48000.0;

class Listener {
 public:
  explicit Listener(std::filesystem::path wav) : wav_(std::move(wav)) {}
  // Everything heard so far (the capture is brought up to date every second).
  std::string heard() const {
    const auto sound = proof::read_wav(wav_.string());
    return sound ? proof::characters_heard(sound->samples, kDot, 4 * kDot) : "";
  }

 private:
  std::filesystem::path wav_;
};

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

// The terminal column (from 0) where `part` starts in a line of UTF-8, or -1.
int column_of(const std::string& line, const std::string& part) {
  const std::size_t at = line.find(part);
  if (at == std::string::npos) return -1;
  int column = 0;
  for (std::size_t i = 0; i < at; ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
  }
  return column;
}

// How many of the eight dots the braille glyph at terminal column `column` of a line of UTF-8
// has; -1 when it is no braille glyph.
int braille_dots_at(const std::string& line, int column) {
  int at = 0;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
    if (at++ != column) continue;
    // U+2800..U+28FF in UTF-8: E2, A0 to A3, then 80 to BF.
    if (i + 2 >= line.size() || static_cast<unsigned char>(line[i]) != 0xE2) return -1;
    const int high = static_cast<unsigned char>(line[i + 1]) - 0xA0;
    if (high < 0 || high > 3) return -1;
    const int dots = high << 6 | (static_cast<unsigned char>(line[i + 2]) & 0x3F);
    return std::popcount(static_cast<unsigned>(dots));
  }
  return -1;
}

// The key that answers a character heard: the drill sends "!" with the comma's pattern.
char answer_for(char heard) {
  return heard == ',' ? '!' : heard;
}

TEST(CopyDrillSession, TwoRoundsAnsweredByEar) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  const test_support::ScratchDirectory scratch("copydrill_session");
  const auto wav = scratch / "sound.wav";
  TmuxTerminal terminal("copydrill_session", 80, 25,
                        std::string(COPYDRILL_BINARY) + " --wav " + wav.string());
  const Listener listener(wav);
  std::string heard;
  // Waits until one more character has been heard; gives it.
  const auto next_heard = [&]() -> char {
    const std::size_t before = heard.size();
    if (!terminal.wait_for([&] { return (heard = listener.heard()).size() > before; })) return 0;
    return heard[before];
  };

  // The title, ended by a key once it is drawing (its braille cells are on the screen).
  ASSERT_TRUE(terminal.wait_for_text("\xe2\xa0")) << terminal.screen();
  terminal.type(" ");
  ASSERT_TRUE(terminal.wait_for_text("S P E E D")) << terminal.screen();
  EXPECT_EQ(column_of(terminal.row(18), "b y   H O L L I D G E"), 20) << terminal.screen();
  EXPECT_EQ(column_of(terminal.row(20), "S P E E D"), 0) << terminal.screen();
  // The cursor waits after "? " (column 22, at double width 42 and 43) as a block of braille
  // (a dot of the title under it may show through).
  ASSERT_TRUE(terminal.wait_for([&] { return braille_dots_at(terminal.row(20), 42) >= 6; }))
      << terminal.screen();
  EXPECT_GE(braille_dots_at(terminal.row(20), 43), 6) << terminal.screen();
  terminal.type("20");
  terminal.type(keys::enter);
  ASSERT_TRUE(terminal.wait_for_text("N U M B E R")) << terminal.screen();
  terminal.type("3");
  terminal.type(keys::enter);
  ASSERT_TRUE(terminal.wait_for_text("F10 = SKIP CHARACTER")) << terminal.screen();
  EXPECT_EQ(terminal.row(0), "        F9 = REPEAT CHARACTER                  F10 = SKIP CHARACTER");
  // The screen may come in more than one frame: the header can be there before the count.
  EXPECT_TRUE(terminal.wait_for([&] {
    return terminal.row(3).find("CHARACTER NUMBER: 1  OF 3") != std::string::npos;
  })) << terminal.screen();

  // First character: a wrong answer, F9 (heard again), then the right one in lower case.
  const char first = next_heard();
  ASSERT_NE(first, 0) << terminal.screen();
  const char wrong = first == 'E' ? 'T' : 'E';
  terminal.type(std::string(1, wrong));
  ASSERT_TRUE(terminal.wait_for_text("BAD ANSWERS: 1")) << terminal.screen();
  EXPECT_EQ(terminal.row(8).substr(39, 1), std::string(1, wrong)) << terminal.screen();
  terminal.type(keys::f_xterm[8]);
  ASSERT_EQ(next_heard(), first) << heard;
  const char typed = static_cast<char>(std::tolower(static_cast<unsigned char>(answer_for(first))));
  terminal.type(std::string(1, typed));
  ASSERT_TRUE(terminal.wait_for_text("GOOD ANSWERS: 1")) << terminal.screen();
  EXPECT_EQ(terminal.row(8).substr(0, 1), std::string(1, typed)) << terminal.screen();

  // Second: skipped with F10 (the Linux console's form); the skip text names what was heard.
  const char second = next_heard();
  ASSERT_NE(second, 0) << terminal.screen();
  terminal.type("\x1b[21~");
  const std::string skip = std::string("(SKIP ") + answer_for(second) + ")";
  ASSERT_TRUE(terminal.wait_for_text(skip)) << skip << "\n" << terminal.screen();
  EXPECT_NE(terminal.screen().find("BAD ANSWERS: 2"), std::string::npos) << terminal.screen();
  EXPECT_EQ(count_of(terminal.row(8), "(SKIP "), 1u) << terminal.screen();

  // Third: right at once; the round ends.
  const char third = next_heard();
  ASSERT_NE(third, 0) << terminal.screen();
  terminal.type(std::string(1, answer_for(third)));
  ASSERT_TRUE(terminal.wait_for_text("GO ANOTHER ROUND?")) << terminal.screen();
  EXPECT_NE(terminal.row(6).find("GOOD ANSWERS: 2"), std::string::npos) << terminal.screen();
  EXPECT_NE(terminal.row(6).find("BAD ANSWERS: 2"), std::string::npos) << terminal.screen();
  EXPECT_EQ(column_of(terminal.row(21), "KEEP PRACTICING!"), 34) << terminal.screen();
  EXPECT_NE(terminal.row(3).find("CHARACTER NUMBER: 3  OF 3"), std::string::npos)
      << terminal.screen();

  // Keys other than Y and N do nothing; "y" starts the second round, at 25 wpm.
  terminal.type("x");
  terminal.type(keys::enter);
  terminal.type("y");
  ASSERT_TRUE(terminal.wait_for_row(0, "KELMARISTO by HOLLIDGE")) << terminal.screen();
  ASSERT_TRUE(terminal.wait_for_text("SPEED IN WPM (5-25)?")) << terminal.screen();
  terminal.type("25");
  terminal.type(keys::enter);
  ASSERT_TRUE(terminal.wait_for_text("NUMBER OF CHARACTERS TO SEND?")) << terminal.screen();
  terminal.type("2");
  terminal.type(keys::enter);
  ASSERT_TRUE(terminal.wait_for_text("F10 = SKIP CHARACTER")) << terminal.screen();
  std::string second_round;
  for (int i = 0; i < 2; ++i) {
    const char c = next_heard();
    ASSERT_NE(c, 0) << terminal.screen();
    second_round += answer_for(c);
    terminal.type(std::string(1, answer_for(c)));
    ASSERT_TRUE(terminal.wait_for_text("GOOD ANSWERS: " + std::to_string(i + 1)))
        << terminal.screen();
  }
  ASSERT_TRUE(terminal.wait_for_text("GO ANOTHER ROUND?")) << terminal.screen();
  EXPECT_EQ(terminal.row(8).substr(0, 2), second_round) << terminal.screen();
  terminal.type("n");
  ASSERT_TRUE(terminal.wait_for([&] { return terminal.ended(); })) << terminal.screen();
  EXPECT_EQ(terminal.exit_status(), 0);
  EXPECT_EQ(terminal.screen().find("GO ANOTHER ROUND?"), std::string::npos) << terminal.screen();
  EXPECT_EQ(terminal.screen().find("SKIP"), std::string::npos) << terminal.screen();

  // The whole capture: the first character twice, then the rest, as the test heard it and as
  // multimon-ng hears it. A 55 ms dot sits between the 62 ms of 20 wpm and the 50 ms of 25.
  EXPECT_EQ(heard.size(), 6u) << heard;
  std::string sent{first, first, second, third};
  for (const char c : second_round) sent += c == '!' ? ',' : c;
  EXPECT_EQ(listener.heard(), sent);
  if (!proof::independent_decoder_available()) GTEST_SKIP() << "multimon-ng or sox is missing";
  EXPECT_EQ(proof::decode_independently(wav.string(), 55), sent);
}

}  // namespace
