// Runs the real copydrill in a real terminal (tmux): the title, the credit and the prompts on
// the 40-column screen, a round of skipped characters, the summary and the way out. Skipped
// where tmux is not installed.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tmux_terminal.h"

namespace {

using test_support::TmuxTerminal;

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

TEST(CopydrillTerminal, TitlePromptsARoundAndNo) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxTerminal tmux("copydrill_terminal", 80, 25, COPYDRILL_BINARY);

  // The title runs its course (about 4.5 s); the 40-column text is drawn at double width.
  ASSERT_TRUE(tmux.wait_for_text("S P E E D")) << tmux.screen();
  EXPECT_EQ(column_of(tmux.row(18), "b y   H O L L I D G E"), 20) << tmux.screen();  // column 11
  EXPECT_EQ(column_of(tmux.row(20), "S P E E D"), 0) << tmux.screen();
  // The cursor waits after "? " (column 22, at double width 42 and 43) as a block of braille.
  ASSERT_TRUE(tmux.wait_for([&] { return column_of(tmux.row(20), "\u28FF") == 42; }))
      << tmux.screen();
  tmux.send_keys("2 0 Enter");
  ASSERT_TRUE(tmux.wait_for_text("N U M B E R")) << tmux.screen();
  tmux.send_keys("3 Enter");
  ASSERT_TRUE(tmux.wait_for_text("F10 = SKIP CHARACTER")) << tmux.screen();
  EXPECT_EQ(tmux.row(0), "        F9 = REPEAT CHARACTER                  F10 = SKIP CHARACTER");
  EXPECT_NE(tmux.row(3).find("CHARACTER NUMBER: 1  OF 3"), std::string::npos) << tmux.screen();

  for (int n = 1; n <= 3; ++n) {
    tmux.send_keys("F10");
    ASSERT_TRUE(tmux.wait_for([&] { return count_of(tmux.row(8), "(SKIP ") == std::size_t(n); }))
        << tmux.screen();
  }
  ASSERT_TRUE(tmux.wait_for_text("GO ANOTHER ROUND?")) << tmux.screen();
  EXPECT_NE(tmux.row(6).find("BAD ANSWERS: 3"), std::string::npos) << tmux.screen();
  EXPECT_EQ(column_of(tmux.row(21), "KEEP PRACTICING!"), 34) << tmux.screen();
  EXPECT_NE(tmux.row(3).find("CHARACTER NUMBER: 3  OF 3"), std::string::npos) << tmux.screen();

  // Other keys do nothing; "n" clears the screen and ends.
  tmux.send_keys("x Enter");
  tmux.send_keys("n");
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.ended(); })) << tmux.screen();
  EXPECT_EQ(tmux.exit_status(), 0);
  EXPECT_EQ(tmux.screen().find("GO ANOTHER ROUND?"), std::string::npos) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("SKIP"), std::string::npos) << tmux.screen();
}

}  // namespace
