// copydrill on a real terminal (tmux) with its history, killed with SIGKILL in the middle of a
// round: every answer judged before the kill is in the history and in its report. Skipped
// where tmux is not installed.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "history/schema.h"
#include "history/sqlite.h"
#include "tests/support/process.h"
#include "tests/support/tmux_terminal.h"

namespace {

using test_support::TmuxTerminal;

// Keys judged so far, as another reader of the file sees them; -1 before the file is there.
long judged_keys(const std::filesystem::path& path) {
  try {
    history::sql::Connection connection(path.string(), SQLITE_OPEN_READONLY);
    return static_cast<long>(connection.integer_of("SELECT count(*) FROM keys"));
  } catch (const history::sql::Error&) {
    return -1;
  }
}

TEST(HistoryTerminal, KilledMidRoundKeepsEveryAnswerJudged) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  test_support::ScratchDirectory dir("history_terminal");
  const auto history = dir / "history.sqlite3";
  TmuxTerminal tmux("history_kill", 80, 25,
                    std::string(COPYDRILL_BINARY) + " --history " + history.string());

  tmux.send_keys("x");  // ends the title
  ASSERT_TRUE(tmux.wait_for_text("S P E E D")) << tmux.screen();
  tmux.send_keys("2 0 Enter");
  ASSERT_TRUE(tmux.wait_for_text("N U M B E R")) << tmux.screen();
  tmux.send_keys("5 Enter");
  ASSERT_TRUE(tmux.wait_for_text("F10 = SKIP CHARACTER")) << tmux.screen();

  // A skip; a wrong key (Tab is no character of the drill) and a skip; then the third
  // character waits.
  tmux.send_keys("F10");
  ASSERT_TRUE(tmux.wait_for_text("BAD ANSWERS: 1")) << tmux.screen();
  tmux.type("\t");
  ASSERT_TRUE(tmux.wait_for_text("BAD ANSWERS: 2")) << tmux.screen();
  tmux.send_keys("F10");
  ASSERT_TRUE(tmux.wait_for_text("BAD ANSWERS: 3")) << tmux.screen();
  ASSERT_TRUE(tmux.wait_for([&] {
    return tmux.row(3).find("CHARACTER NUMBER: 3  OF 5") != std::string::npos;
  })) << tmux.screen();

  // The writer commits each answer a moment after it is judged; then the kill.
  ASSERT_TRUE(tmux.wait_for([&] { return judged_keys(history) == 3; })) << judged_keys(history);
  ASSERT_GT(tmux.pid(), 0);
  ASSERT_EQ(::kill(tmux.pid(), SIGKILL), 0);
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.ended(); }));
  EXPECT_EQ(tmux.exit_status(), 128 + SIGKILL);

  const auto report =
      test_support::run_command(std::string(COPYDRILL_BINARY) +
                                " --report --report-format json --history " + history.string());
  ASSERT_EQ(report.exit_code, 0) << report.output;
  const auto json = nlohmann::json::parse(report.output);
  EXPECT_EQ(json["sessions"], 1);
  EXPECT_EQ(json["rounds"], 1);
  EXPECT_EQ(json["total"]["answered"], 2);
  EXPECT_EQ(json["total"]["skips"], 2);
  EXPECT_EQ(json["total"]["first_try_accuracy"], 0.0);

  // The killed round has no results; its third character waits for its first answer.
  history::sql::Connection connection(history.string(), SQLITE_OPEN_READONLY);
  EXPECT_EQ(connection.integer_of("SELECT count(*) FROM rounds WHERE rating IS NULL"), 1);
  EXPECT_EQ(connection.text_of("SELECT group_concat(coalesce(first_try, '-') || '/' || "
                               "coalesce(outcome, '-'), ' ') FROM characters"),
            "skip/skipped wrong/skipped -/-");
}

// A history that must not be written: the program runs as ever, and once the terminal is back
// one line below the last screen says why nothing was recorded.
TEST(HistoryTerminal, AFileItCannotRecordInIsOneLineOnTheRestoredTerminal) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  test_support::ScratchDirectory dir("history_terminal");
  const auto notes = dir / "notes.sqlite3";
  { std::ofstream(notes) << "my notes, not a database\n"; }
  TmuxTerminal tmux("history_damaged", 80, 25,
                    std::string(COPYDRILL_BINARY) + " --history " + notes.string());
  tmux.send_keys("x");
  ASSERT_TRUE(tmux.wait_for_text("S P E E D")) << tmux.screen();
  tmux.send_keys("2 0 Enter 0 Enter");  // no characters: the round ends at once
  ASSERT_TRUE(tmux.wait_for_text("GO ANOTHER ROUND?")) << tmux.screen();
  tmux.send_keys("n");
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.ended(); })) << tmux.screen();
  EXPECT_EQ(tmux.exit_status(), 0);
  const std::string line = "copydrill: history not recorded: " + notes.string() +
                           " is damaged or not a history database; left as it is";
  // The line is wider than the terminal: read the rows it wraps over as one.
  const auto unwrapped = [&] {
    std::string text = tmux.screen();
    std::erase(text, '\n');
    return text;
  };
  EXPECT_TRUE(tmux.wait_for([&] { return unwrapped().find(line) != std::string::npos; }))
      << tmux.screen();
  EXPECT_EQ(test_support::read_file(notes), "my notes, not a database\n");
}

// On a terminal the history goes to its default place: a sound file there is refused as one
// over a history named by --history is, before the terminal is taken, and the history (made
// first by a headless run) stays as it was.
TEST(HistoryTerminal, ASoundFileOverTheDefaultHistoryIsRefused) {
  if (!TmuxTerminal::available()) GTEST_SKIP() << "tmux is not installed";
  const std::string copydrill = COPYDRILL_BINARY;
  TmuxTerminal tmux("history_default", 80, 25,
                    "sh -c \"h=\\$XDG_DATA_HOME/morse-trainers/history.sqlite3; mkdir -p "
                    "\\${h%/*} && " +
                        copydrill + " --keys x --history \\$h && exec " + copydrill +
                        " --wav \\$h\"");
  const auto history = tmux.data_home() / "morse-trainers" / "history.sqlite3";
  ASSERT_TRUE(tmux.wait_for([&] { return tmux.ended(); })) << tmux.screen();
  EXPECT_EQ(tmux.exit_status(), 2);
  const std::string line = "copydrill: the history and --wav both write to " + history.string() +
                           ": give each its own file";
  const auto unwrapped = [&] {
    std::string text = tmux.screen();
    std::erase(text, '\n');
    return text;
  };
  EXPECT_TRUE(tmux.wait_for([&] { return unwrapped().find(line) != std::string::npos; }))
      << tmux.screen();
  history::sql::Connection connection(history.string(), SQLITE_OPEN_READONLY);
  EXPECT_EQ(history::schema_version(connection), history::latest_schema_version());
}

}  // namespace
