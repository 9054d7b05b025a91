// Runs the real grouptrainer in a real terminal: inside tmux, typing with send-keys and reading
// the screen back with capture-pane. Skipped where tmux is not installed.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/tmux_terminal.h"

namespace {

using test_support::TmuxTerminal;

constexpr const char* kStatus =
    "w13 c18 10 1=.EJIQ 2=?TYAZ 3=,RCSO 4=58NDP 5=62XHF 6=49MGU 7=70KBL 8=-31VW";

TEST(GroupTrainerTerminal, PromptsHelpPracticeAndAltX) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  TmuxTerminal tmux("grouptrainer_terminal", 80, 25, GROUPTRAINER_BINARY);
  ASSERT_TRUE(tmux.wait_for_text("Input words per minute rate -")) << tmux.screen();
  EXPECT_NE(tmux.row(2).find("* * * * *   TAMBRIX   * * * * *"), std::string::npos);
  tmux.send_keys("1 3 Enter");
  ASSERT_TRUE(tmux.wait_for_text("Input character rate (wpm) -")) << tmux.screen();
  tmux.send_keys("1 8 Enter");
  ASSERT_TRUE(tmux.wait_for_text("Input audio frequency -")) << tmux.screen();
  tmux.send_keys("7 0 0 Enter");
  ASSERT_TRUE(tmux.wait_for_text("Press -ENTER- to continue...")) << tmux.screen();
  EXPECT_NE(tmux.row(14).find("F10.......Toggle between learn and practice modes"),
            std::string::npos)
      << tmux.screen();

  tmux.send_keys("Enter");
  ASSERT_TRUE(tmux.wait_for_text(kStatus)) << tmux.screen();
  EXPECT_EQ(tmux.screen().find("Press -ENTER-"), std::string::npos);

  // A few seconds of practice: the first group's characters appear, in groups of five.
  tmux.send_keys("F10");
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.row(0).size() >= 7; })) << tmux.screen();
  const std::string sent = tmux.row(0);
  EXPECT_EQ(sent[5], ' ') << sent;
  for (const int i : {0, 1, 2, 3, 4, 6}) {
    EXPECT_NE(std::string(".EJIQ").find(sent[static_cast<std::size_t>(i)]), std::string::npos)
        << sent;
  }

  tmux.send_keys("M-x");
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.ended(); })) << tmux.screen();
  EXPECT_EQ(tmux.exit_status(), 0);
  // What the trainer left stays, above where the shell goes on.
  const std::string after = tmux.history();
  EXPECT_NE(after.find(kStatus), std::string::npos) << after;
  EXPECT_NE(after.find(sent.substr(0, 7)), std::string::npos) << after;
}

}  // namespace
