// The learner's history as the real binaries keep it: headless runs with --history against a
// real SQLite file, files that cannot be recorded in, two programs at once, and the report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "history/schema.h"
#include "history/sqlite.h"
#include "history/testing/history_fixture.h"
#include "tests/support/process.h"

namespace {

using test_support::read_file;
using test_support::run_command;
using test_support::shell_quoted;

using history::testing::rows;

std::string screen_row(const std::filesystem::path& screen, int row) {
  return nlohmann::json::parse(read_file(screen))["text"][static_cast<std::size_t>(row)]
      .get<std::string>();
}

// The number after `label` on a row of text.
std::string field_after(const std::string& row, const std::string& label) {
  const std::size_t at = row.find(label);
  if (at == std::string::npos) return "(no " + label + ")";
  std::size_t from = row.find_first_not_of(' ', at + label.size());
  const std::size_t to = row.find(' ', from);
  return row.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

std::string trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, text.find_first_not_of(' '));
  return text;
}

class HistoryRun : public testing::Test {
 protected:
  // The environment of every run: no default place of the tester's own, days in UTC.
  std::string env() const {
    return "TZ=UTC HOME=" + shell_quoted(dir_.path().string()) +
           " XDG_DATA_HOME=" + shell_quoted((dir_ / "data").string()) + " ";
  }
  test_support::ScratchDirectory dir_{"history_run"};
  std::filesystem::path history_ = dir_ / "history.sqlite3";
};

// Wrong, right; F9, right; F10; right in lower case: the screen's counts, factor, rating and
// echoes are what the history holds, key by key.
constexpr const char* kCopydrillRound =
    "x20{Enter}4{Enter}{wait 1s}#{wait 500ms}'{wait 1s}{F9}{wait 1s}2{wait 1s}{F10}{wait 1s}"
    "f{wait 1s}";

TEST_F(HistoryRun, ACopydrillRoundRecordsExactlyWhatTheScreenShows) {
  const auto screen = dir_ / "screen.json";
  const auto result = run_command(env() + COPYDRILL_BINARY + " --clock 12:00:30.00 --keys " +
                                  shell_quoted(kCopydrillRound) + " --history " +
                                  history_.string() + " --screen " + screen.string());
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(result.output, "");

  const std::string counts = screen_row(screen, 6);
  const std::string status = screen_row(screen, 3);
  const std::string echoes = screen_row(screen, 8);
  const std::string good_echo = trimmed(echoes.substr(0, 34));
  const std::string bad_echo = trimmed(echoes.substr(39));
  ASSERT_EQ(good_echo, "'2f");
  ASSERT_EQ(bad_echo, "#(SKIP ')");

  EXPECT_EQ(rows(history_, "SELECT program, version FROM sessions"), "copydrill|0.1.0\n");
  // The round's results as the screen shows them.
  history::sql::Connection connection(history_.string(), SQLITE_OPEN_READONLY);
  auto round = connection.prepare(
      "SELECT speed, tempo, character_count, good_count, bad_count, reaction_factor, rating "
      "FROM rounds");
  ASSERT_TRUE(round.step());
  EXPECT_EQ(round.real(0), 20);
  EXPECT_EQ(round.real(1), 180);
  EXPECT_EQ(round.real(2), 4);
  EXPECT_EQ(std::to_string(round.integer(3)), field_after(counts, "GOOD ANSWERS:"));
  EXPECT_EQ(std::to_string(round.integer(4)), field_after(counts, "BAD ANSWERS:"));
  char factor[16];
  std::snprintf(factor, sizeof factor, "%.2f", round.real(5));
  EXPECT_EQ(factor, field_after(status, "OVERALL REACTION FACTOR:"));
  EXPECT_EQ(round.text(6), trimmed(screen_row(screen, 21)));

  // Every key, in order: the good ones make the good echo, the wrong ones and skips the other.
  auto keys = connection.prepare(
      "SELECT c.character, k.code, k.judgement FROM keys k JOIN characters c "
      "ON c.id = k.character_id ORDER BY c.number, k.seq");
  std::string good;
  std::string bad;
  std::string judgements;
  while (keys.step()) {
    const std::string judgement = keys.text(2);
    judgements += judgement + " ";
    const auto code = static_cast<char>(keys.integer(1));
    if (judgement == "good") good += code;
    if (judgement == "wrong") bad += code;
    if (judgement == "skip") bad += "(SKIP " + keys.text(0) + ")";
  }
  EXPECT_EQ(judgements, "wrong good repeat good skip good ");
  EXPECT_EQ(good, good_echo);
  EXPECT_EQ(bad, bad_echo);

  // The passes to each answer add up to the round's pass count: the factor times the count.
  EXPECT_EQ(rows(history_,
                 "SELECT number, character, first_try, wrong_count, repeats, outcome FROM "
                 "characters ORDER BY number"),
            "1|'|wrong|1|0|answered\n"
            "2|2|good|0|1|answered\n"
            "3|'|skip|0|0|skipped\n"
            "4|F|good|0|0|answered\n");
  std::snprintf(
      factor, sizeof factor, "%.2f",
      static_cast<double>(connection.integer_of("SELECT sum(passes) FROM characters")) / 4);
  EXPECT_EQ(factor, field_after(status, "OVERALL REACTION FACTOR:"));
}

TEST_F(HistoryRun, HeadlessRunsWithoutHistoryRecordNothing) {
  for (const std::string extra : {"", " --no-history"}) {
    for (const char* binary : {COPYDRILL_BINARY, GROUPTRAINER_BINARY}) {
      const auto result = run_command(env() + binary + " --keys '{wait 1s}'" + extra);
      ASSERT_EQ(result.exit_code, 0) << result.output;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / ".local"));
}

TEST_F(HistoryRun, GrouptrainerRecordsItsSettingsOverTimeAndTheCharactersItSounds) {
  const auto screen = dir_ / "screen.json";
  // Learn mode at group 1 (a b c typed), group 3, 20 s of practice, Alt-X.
  const auto result = run_command(
      env() + GROUPTRAINER_BINARY +
      " --keys '13{Enter}18{Enter}700{Enter}{Enter}abc{wait 2s}{F3}{F10}{wait 20s}{Alt-X}'"
      " --history " +
      history_.string() + " --screen " + screen.string());
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(result.output, "");

  EXPECT_EQ(rows(history_,
                 "SELECT change, mode, wpm_rate, char_rate, frequency, group_number, "
                 "previous_groups FROM trainer_settings ORDER BY id"),
            "start|learn|13|18|700|1|0\n"
            "group|learn|13|18|700|3|0\n"
            "mode|practice|13|18|700|3|0\n");
  EXPECT_EQ(rows(history_,
                 "SELECT group_concat(character, '') FROM trainer_characters "
                 "WHERE kind = 'typed'"),
            "ABC\n");
  // Row 0 shows what was typed, then the practice characters in groups of five.
  std::string shown;
  for (const char c : screen_row(screen, 0)) {
    if (c != ' ') shown += c;
  }
  const std::string sent = rows(history_,
                                "SELECT group_concat(character, '') FROM (SELECT character FROM "
                                "trainer_characters WHERE kind = 'sent' ORDER BY at_ms)");
  EXPECT_EQ("ABC" + sent, shown + "\n");
  // The practice stretch lasts from F10 to Alt-X: the 20 s, and the last character's end.
  const auto practice_ms = std::stoll(
      rows(history_, "SELECT ended_ms - started_ms FROM trainer_settings WHERE mode = 'practice'"));
  EXPECT_GE(practice_ms, 20'000);
  EXPECT_LT(practice_ms, 22'000);
}

// The README's copydrill example with a history it must not write: the same screen as without
// one, one line on standard error, the file as it was.
TEST_F(HistoryRun, FilesThatCannotBeRecordedInLeaveTheRunAsItWas) {
  const std::string example =
      " --clock 12:00:30.00 --keys \"x20{Enter}4{Enter}{wait 1s}'{wait 1s}2{wait 1s}'{wait 1s}"
      "f{wait 1s}\"";
  const auto plain_screen = dir_ / "plain.json";
  ASSERT_EQ(run_command(env() + COPYDRILL_BINARY + example + " --screen " + plain_screen.string())
                .exit_code,
            0);

  const auto notes = dir_ / "notes.sqlite3";
  { std::ofstream(notes) << "my notes, not a database\n"; }
  const auto newer = dir_ / "newer.sqlite3";
  history::testing::database_at_version(newer, history::latest_schema_version())
      .execute("PRAGMA user_version = 99");
  const auto locked = dir_ / "locked";
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(
      locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                  std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
  // Root writes anywhere: the run goes as nobody there.
  const std::string as_user =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";

  struct Case {
    std::filesystem::path path;
    std::string says;
    std::string as;
  };
  for (const Case& c : {Case{notes, "is damaged or not a history database; left as it is", ""},
                        Case{newer, "is from a newer version (schema 99", ""},
                        Case{locked / "history.sqlite3", "is read-only", as_user}}) {
    SCOPED_TRACE(c.path.string());
    const std::string before = read_file(c.path);
    // The screen is written beside its name and renamed, so its directory is open to nobody too.
    const auto out = dir_ / "out";
    std::filesystem::create_directories(out);
    std::filesystem::permissions(out, std::filesystem::perms::all);
    const auto screen = out / "screen.json";
    std::filesystem::remove(screen);
    const auto result = run_command(env() + c.as + COPYDRILL_BINARY + example + " --history " +
                                    c.path.string() + " --screen " + screen.string());
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_EQ(result.output.rfind("copydrill: history not recorded: " + c.path.string(), 0), 0u)
        << result.output;
    EXPECT_NE(result.output.find(c.says), std::string::npos) << result.output;
    EXPECT_EQ(std::count(result.output.begin(), result.output.end(), '\n'), 1) << result.output;
    EXPECT_EQ(read_file(screen), read_file(plain_screen));
    EXPECT_EQ(read_file(c.path), before);
  }
  std::filesystem::permissions(locked, std::filesystem::perms::all);
}

// An output that leads to the history's file, by its name, another, a symbolic link or a hard
// link, is refused before anything is opened: the history stays as it was, nothing is left
// beside it, and the run does not start.
TEST_F(HistoryRun, AnOutputOverTheHistoryIsRefusedBeforeTheRun) {
  ASSERT_EQ(run_command(env() + COPYDRILL_BINARY + " --keys " + shell_quoted(kCopydrillRound) +
                        " --history " + history_.string())
                .exit_code,
            0);
  const std::string before = read_file(history_);
  const auto link = dir_ / "link.wav";
  std::filesystem::create_symlink(history_, link);
  const auto hard = dir_ / "hard.flac";
  std::filesystem::create_hard_link(history_, hard);
  const std::string h = history_.string();
  struct Case {
    std::string options;
    std::string says;
  };
  const Case cases[] = {
      {"--history " + h + " --wav " + h, "--history and --wav both write to " + h},
      {"--history " + h + " --wav " + link.string(),
       "--history and --wav both write to " + link.string()},
      {"--history " + h + " --record " + hard.string(),
       "--history and --record both write to " + hard.string()},
      {"--history " + link.string() + " --wav " + h, "--history and --wav both write to " + h},
      {"--history " + h + " --screen " + (dir_ / "./history.sqlite3").string(),
       "--history and --screen both write to " + (dir_ / "./history.sqlite3").string()},
      {"--history " + h + " --events " + h, "--history and --events both write to " + h},
  };
  for (const std::string program : {"copydrill", "grouptrainer"}) {
    const std::string binary = program == "copydrill" ? COPYDRILL_BINARY : GROUPTRAINER_BINARY;
    for (const Case& c : cases) {
      const auto result = run_command(env() + binary + " --keys '{wait 1s}' " + c.options);
      EXPECT_EQ(result.exit_code, 2) << c.options << "\n" << result.output;
      EXPECT_EQ(result.output, program + ": " + c.says + ": give each its own file\n") << c.options;
      EXPECT_EQ(read_file(history_), before) << c.options;
      std::size_t files = 0;
      for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir_.path()))
        ++files;
      EXPECT_EQ(files, 3u) << c.options;  // the history and its two links
    }
  }
}

// Two programs recording into one file at once, while a third holds its write lock for a
// while: both wait their turn and record everything.
TEST_F(HistoryRun, TwoProgramsRecordingAtOnce) {
  {
    auto connection = history::testing::database_at_version(history_, 1);
    connection.execute("PRAGMA journal_mode = WAL");
  }
  history::sql::Connection holder(history_.string(), SQLITE_OPEN_READWRITE);
  holder.execute("BEGIN IMMEDIATE");
  test_support::CommandResult drill{-1, ""};
  test_support::CommandResult trainer{-1, ""};
  std::thread first([&] {
    drill = run_command(env() + COPYDRILL_BINARY + " --clock 12:00:30.00 --keys " +
                        shell_quoted(kCopydrillRound) + " --history " + history_.string());
  });
  std::thread second([&] {
    trainer = run_command(env() + GROUPTRAINER_BINARY +
                          " --keys '13{Enter}18{Enter}700{Enter}{Enter}{F10}{wait 20s}{Alt-X}'"
                          " --history " +
                          history_.string());
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  holder.execute("COMMIT");
  first.join();
  second.join();
  EXPECT_EQ(drill.exit_code, 0);
  EXPECT_EQ(drill.output, "");
  EXPECT_EQ(trainer.exit_code, 0);
  EXPECT_EQ(trainer.output, "");
  // Upgraded in place by whichever came first, then both sessions in full.
  EXPECT_EQ(rows(history_, "PRAGMA user_version"),
            std::to_string(history::latest_schema_version()) + "\n");
  EXPECT_EQ(rows(history_, "SELECT program FROM sessions ORDER BY program"),
            "copydrill\ngrouptrainer\n");
  EXPECT_EQ(rows(history_, "SELECT count(*), sum(outcome IS NOT NULL) FROM characters"), "4|4\n");
  EXPECT_EQ(rows(history_, "SELECT count(*) FROM keys"), "6\n");
  EXPECT_NE(rows(history_, "SELECT count(*) FROM trainer_characters"), "0\n");
}

TEST_F(HistoryRun, TheReportPrintsToAPipeAndExits) {
  history::testing::database_at_version(history_, history::latest_schema_version())
      .execute(history::testing::testdata("report_fixture.sql"));
  for (const std::string program : {"copydrill", "grouptrainer"}) {
    const std::string binary = program == "copydrill" ? COPYDRILL_BINARY : GROUPTRAINER_BINARY;
    const auto result =
        run_command(env() + binary + " --report --history " + history_.string() + " | cat");
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.output, history::testing::testdata(program + "_report.txt"));
    const auto detail = run_command(env() + binary + " --report --report-detail --history " +
                                    history_.string() + " | cat");
    EXPECT_EQ(detail.output, history::testing::testdata(program + "_report_detail.txt"));
  }
  const auto csv = run_command(env() + COPYDRILL_BINARY + " --report --history " +
                               history_.string() + " --report-format csv --last 1");
  EXPECT_EQ(csv.exit_code, 0);
  EXPECT_NE(csv.output.find("\ntotal,all,3,"), std::string::npos) << csv.output;

  // The default place, never recorded in: one friendly line, and no file made.
  const auto none = run_command(env() + COPYDRILL_BINARY + " --report");
  EXPECT_EQ(none.exit_code, 0);
  EXPECT_EQ(none.output, "No copydrill practice recorded yet in " +
                             (dir_ / "data/morse-trainers/history.sqlite3").string() +
                             ": your rounds will be kept there from the next one on.\n");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data"));
}

// Another computer's history merged into this one's: both kept, the second merge changes
// nothing, and a file that is no history is refused with both files as they were.
TEST_F(HistoryRun, AHistoryMergedIntoTheDefaultPlaceTwice) {
  const auto other = dir_ / "other.sqlite3";
  ASSERT_EQ(run_command(env() + COPYDRILL_BINARY + " --history " + other.string() +
                        " --clock 12:00:30.00 --keys " + shell_quoted(kCopydrillRound))
                .exit_code,
            0);
  ASSERT_EQ(run_command(env() + GROUPTRAINER_BINARY + " --history " + other.string() +
                        " --keys '13{Enter}18{Enter}700{Enter}{Enter}{F10}{wait 5s}{Alt-X}'")
                .exit_code,
            0);
  const auto place = dir_ / "data/morse-trainers/history.sqlite3";
  const std::string merge = env() + COPYDRILL_BINARY + " --history-merge " + other.string();
  const auto first = run_command(merge);
  EXPECT_EQ(first.exit_code, 0);
  EXPECT_EQ(first.output, "merged " + other.string() + " into " + place.string() +
                              ": 2 sessions added, 0 brought up to date, 0 already there\n");
  const auto second = run_command(merge);
  EXPECT_EQ(second.exit_code, 0);
  EXPECT_NE(second.output.find(": 0 sessions added, 0 brought up to date, 2 already there\n"),
            std::string::npos)
      << second.output;
  for (const std::string program : {"copydrill", "grouptrainer"}) {
    const std::string binary = program == "copydrill" ? COPYDRILL_BINARY : GROUPTRAINER_BINARY;
    EXPECT_EQ(
        run_command(env() + binary + " --report --report-format json").output,
        run_command(env() + binary + " --report --report-format json --history " + other.string())
            .output)
        << program;
  }
  EXPECT_EQ(rows(place, "SELECT count(*) FROM sessions"), "2\n");

  const auto damaged = dir_ / "damaged.sqlite3";
  std::ofstream(damaged, std::ios::binary) << std::string(8192, 'x');
  const std::string before = read_file(place);
  const auto refused = run_command(env() + GROUPTRAINER_BINARY + " --history-merge " +
                                   damaged.string() + " --history " + place.string());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.output, "grouptrainer: " + damaged.string() +
                                " is damaged or not a history database; left as it is\n");
  EXPECT_EQ(read_file(place), before);
  EXPECT_EQ(read_file(damaged), std::string(8192, 'x'));
}

// With neither HOME nor XDG_DATA_HOME and no --history, a report or a merge has no history to
// work on: one line, and exit status 1.
TEST_F(HistoryRun, NoPlaceForTheHistoryIsOneLine) {
  for (const char* arguments : {"--report", "--history-merge other.sqlite3"}) {
    const auto result = run_command(std::string("env -u HOME -u XDG_DATA_HOME ") +
                                    COPYDRILL_BINARY + " " + arguments);
    EXPECT_EQ(result.exit_code, 1) << arguments;
    EXPECT_EQ(result.output,
              "copydrill: no place for the history (neither XDG_DATA_HOME nor HOME is set); "
              "name it with --history FILE\n")
        << arguments;
  }
}

// The report, in every format, and the line for nothing recorded yet, to a full device or a
// closed standard output: told as --help's text is, with exit status 2.
TEST_F(HistoryRun, AReportThatCannotBeWrittenIsTold) {
  history::testing::database_at_version(history_, history::latest_schema_version())
      .execute(history::testing::testdata("report_fixture.sql"));
  const auto missing = dir_ / "none.sqlite3";
  struct Case {
    std::string redirection;
    std::string says;
  };
  for (const Case& c : {Case{">/dev/full", "cannot write standard output: No space left on device"},
                        Case{">&-", "cannot write standard output: Bad file descriptor"}}) {
    for (const std::string program : {"copydrill", "grouptrainer"}) {
      const std::string binary = program == "copydrill" ? COPYDRILL_BINARY : GROUPTRAINER_BINARY;
      for (const auto& path : {history_, missing}) {
        for (const char* format : {"text", "csv", "json"}) {
          const std::string command = "{ " + env() + binary + " --report --report-format " +
                                      format + " --history " + path.string() + " " + c.redirection +
                                      "; }";
          const auto result = run_command(command);
          EXPECT_EQ(result.exit_code, 2) << command;
          EXPECT_EQ(result.output, program + ": " + c.says + "\n") << command;
        }
      }
    }
  }
}

TEST_F(HistoryRun, CommandLinesTheHistoryRefuses) {
  for (const char* arguments :
       {"--report --since 2026-02-30", "--report --since yesterday", "--report --last 0",
        "--report --report-format xml", "--since 2026-01-01", "--last 3", "--report-format csv",
        "--report --keys x", "--report --no-history", "--history a --no-history",
        "--history=", "--report-detail"}) {
    const auto result = run_command(env() + COPYDRILL_BINARY + " " + arguments);
    EXPECT_EQ(result.exit_code, 2) << arguments << "\n" << result.output;
  }
}

}  // namespace
