// copydrill --course as the real binary runs it headless, with a real SQLite history: the same
// file and script give the same run, the course goes on across runs, a history written without
// the course counts, one that cannot be read leaves the drill as designed, and the options are
// refused where no history is kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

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
  std::string text = nlohmann::json::parse(read_file(screen))["text"][static_cast<std::size_t>(row)]
                         .get<std::string>();
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

class CourseRun : public testing::Test {
 protected:
  std::string env() const {
    return "TZ=UTC HOME=" + shell_quoted(dir_.path().string()) +
           " XDG_DATA_HOME=" + shell_quoted((dir_ / "data").string()) + " ";
  }
  // copydrill headless with `options`, typing `keys`.
  test_support::CommandResult copydrill(const std::string& options, const std::string& keys) {
    return run_command(env() + COPYDRILL_BINARY + " " + options + " --keys " + shell_quoted(keys));
  }
  test_support::ScratchDirectory dir_{"course_run"};
};

// A round of twelve: some keys right or wrong for whatever comes, F9 and F10 among them.
constexpr const char* kRound =
    "x20{Enter}12{Enter}{wait 1s}.{wait 1s}e{wait 1s}{F9}{wait 1s}.{wait 1s}{F10}{wait 1s}e"
    "{wait 1s}.{wait 1s}e{wait 1s}{F10}{wait 1s}.{wait 1s}{F10}{wait 1s}{F10}{wait 1s}{F10}"
    "{wait 1s}{F10}{wait 1s}{F10}{wait 1s}{F10}{wait 1s}N";

std::string drawn_in_session(const std::filesystem::path& path, int session) {
  return rows(path,
              "SELECT group_concat(c.character || c.shown, ' ') FROM characters c JOIN rounds r ON "
              "r.id = c.round_id WHERE r.session_id = " +
                  std::to_string(session) + " ORDER BY c.id");
}

TEST_F(CourseRun, TheSameFileAndScriptGiveTheSameRunAndTheCourseGoesOn) {
  const auto first = dir_ / "first.sqlite3";
  const auto result = copydrill("--course --clock 12:00:30.00 --history " + first.string(), kRound);
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(drawn_in_session(first, 1).substr(0, 12), ".1 .1 .1 E1 ");
  EXPECT_EQ(rows(first, "SELECT count(*) FROM course_starts"), "1\n");

  // Two copies of it, the same script at the same clock: the same screen, the same draw.
  const auto a = dir_ / "a.sqlite3";
  const auto b = dir_ / "b.sqlite3";
  std::filesystem::copy_file(first, a);
  std::filesystem::copy_file(first, b);
  std::string screens[2];
  int i = 0;
  for (const auto& path : {a, b}) {
    const auto screen = dir_ / ("screen" + std::to_string(i) + ".json");
    const auto again = copydrill(
        "--course --clock 12:00:30.00 --history " + path.string() + " --screen " + screen.string(),
        std::string(kRound).substr(0, std::string(kRound).size() - 1));
    ASSERT_EQ(again.exit_code, 0) << again.output;
    screens[i++] = read_file(screen);
  }
  EXPECT_EQ(screens[0], screens[1]);
  EXPECT_EQ(drawn_in_session(a, 2), drawn_in_session(b, 2));
  // The course went on: no new start, nothing shown again, the course's rows on the screen.
  EXPECT_EQ(rows(a, "SELECT count(*) FROM course_starts"), "1\n");
  EXPECT_EQ(drawn_in_session(a, 2).find('1'), std::string::npos) << drawn_in_session(a, 2);
  EXPECT_EQ(screen_row(dir_ / "screen0.json", 1), "COURSE: .E  (2 OF 44)");
  EXPECT_EQ(screen_row(dir_ / "screen0.json", 2).substr(0, 9), "NEXT: J  ");

  // --course-reset begins it again: the first two shown again, the answers all kept.
  const auto reset = copydrill("--course-reset --history " + a.string(), kRound);
  ASSERT_EQ(reset.exit_code, 0) << reset.output;
  EXPECT_EQ(rows(a, "SELECT count(*), max(after_character_id) FROM course_starts"), "2|24\n");
  EXPECT_EQ(drawn_in_session(a, 3).substr(0, 12), ".1 .1 .1 E1 ");
  EXPECT_EQ(rows(a, "SELECT count(*) FROM characters"), "36\n");
}

TEST_F(CourseRun, AHistoryWrittenWithoutTheCourseCounts) {
  // A history of version 2 (before the course), ten quick first tries right of each of .EJI and
  // a few of Q wrong: the course begins with .EJI and Q is next.
  const auto path = dir_ / "old.sqlite3";
  {
    auto old = history::testing::database_at_version(path, 2);
    old.execute(
        "INSERT INTO sessions VALUES (1, 'copydrill', '0.1.0', '2026-12-01 10:00:00.000');"
        "INSERT INTO rounds VALUES (1, 1, 1, '2026-12-01 10:00:05.000', 5000, 20, 180, 50, 44, 6,"
        " 90, 'VERY GOOD!');");
    int id = 0;
    for (int i = 0; i < 10; ++i) {
      for (const char c : std::string(".EJIQ")) {
        ++id;
        const bool wrong = c == 'Q' && i < 6;
        // 0.3 s after the character's sound at 20 words per minute.
        const int passes = c == 'E' ? 42 : c == 'I' ? 55 : 140;
        old.execute("INSERT INTO characters VALUES (" + std::to_string(id) + ", 1, " +
                    std::to_string(id) + ", '" + c + "', '" + (wrong ? "wrong" : "good") + "', " +
                    (wrong ? "1" : "0") + ", 0, 'answered', " + std::to_string(passes) + ")");
      }
    }
  }
  const auto screen = dir_ / "screen.json";
  const auto result =
      copydrill("--course --history " + path.string() + " --screen " + screen.string(),
                "x20{Enter}5{Enter}{wait 1s}");
  ASSERT_EQ(result.exit_code, 0) << result.output;
  EXPECT_EQ(screen_row(screen, 1), "COURSE: .EJI  (4 OF 44)");
  EXPECT_EQ(screen_row(screen, 2).substr(0, 9), "NEXT: Q  ");
  EXPECT_EQ(rows(path, "PRAGMA user_version"),
            std::to_string(history::latest_schema_version()) + "\n");
  EXPECT_EQ(rows(path, "SELECT after_character_id FROM course_starts"), "0\n");
}

// A file that is no history, a history whose pages are damaged, and one from a newer version:
// one line, and the drill's screen as without the course.
TEST_F(CourseRun, AHistoryThatCannotBeReadLeavesTheDrillAsDesigned) {
  const std::string example =
      " --clock 12:00:30.00 --keys \"x20{Enter}4{Enter}{wait 1s}'{wait 1s}2{wait 1s}'{wait 1s}"
      "f{wait 1s}\"";
  const auto plain = dir_ / "plain.json";
  ASSERT_EQ(
      run_command(env() + COPYDRILL_BINARY + example + " --screen " + plain.string()).exit_code, 0);
  const auto notes = dir_ / "notes.sqlite3";
  { std::ofstream(notes) << "my notes, not a database\n"; }
  // A real history, the pages of its rows overwritten: the schema reads, the rows do not.
  const auto damaged = dir_ / "damaged.sqlite3";
  ASSERT_EQ(copydrill("--history " + damaged.string(), kRound).exit_code, 0);
  {
    std::istringstream pages(rows(damaged,
                                  "SELECT rootpage FROM sqlite_schema WHERE name IN "
                                  "('sessions', 'rounds', 'characters', 'keys')"));
    std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
    for (std::streamoff page = 0; pages >> page;) {
      file.seekp((page - 1) * 4096);
      file << std::string(4096, '\x5a');
    }
  }
  const auto newer = dir_ / "newer.sqlite3";
  history::testing::database_at_version(newer, history::latest_schema_version())
      .execute("PRAGMA user_version = 99");
  struct Case {
    std::filesystem::path file;
    std::string why;
  };
  const Case cases[] = {
      {notes, " is damaged or not a history database; left as it is"},
      {damaged, " is damaged; left as it is"},
      {newer, " is from a newer version (schema 99, this one knows " +
                  std::to_string(history::latest_schema_version()) + "); left as it is"},
  };
  for (const Case& c : cases) {
    const auto screen = dir_ / "screen.json";
    const auto result = run_command(env() + COPYDRILL_BINARY + example + " --course --history " +
                                    c.file.string() + " --screen " + screen.string());
    EXPECT_EQ(result.exit_code, 0) << c.file;
    EXPECT_EQ(result.output,
              "copydrill: history not recorded, course not run (characters drawn at random): " +
                  c.file.string() + c.why + "\n");
    EXPECT_EQ(read_file(screen), read_file(plain)) << c.file;
  }
}

TEST_F(CourseRun, TheCoursesOptionsAreRefusedWhereNoHistoryIsKept) {
  const auto history = (dir_ / "h.sqlite3").string();
  struct Case {
    std::string binary;
    std::string options;
    std::string says;
  };
  const Case cases[] = {
      {COPYDRILL_BINARY, "--course --keys x",
       "--course needs --history FILE in a headless run, which records nothing without it"},
      {COPYDRILL_BINARY, "--course-reset --keys-file /dev/null",
       "--course-reset needs --history FILE in a headless run, which records nothing without it"},
      {COPYDRILL_BINARY, "--course --no-history",
       "--course needs the history: it does not go with --no-history"},
      {COPYDRILL_BINARY, "--report --course --history " + history,
       "--report prints the history and runs nothing: it goes with --history, --since, --last, "
       "--report-format and --report-detail only"},
      {COPYDRILL_BINARY, "--history-merge " + history + " --course",
       "--history-merge merges a file into the history and runs nothing: it goes with --history "
       "only"},
      {GROUPTRAINER_BINARY, "--course --keys x --history " + history, "unknown option '--course'"},
      {GROUPTRAINER_BINARY, "--course-reset", "unknown option '--course-reset'"},
  };
  for (const Case& c : cases) {
    const auto result = run_command(env() + c.binary + " " + c.options);
    const std::string name = std::filesystem::path(c.binary).filename().string();
    EXPECT_EQ(result.exit_code, 2) << c.options;
    EXPECT_EQ(result.output, name + ": " + c.says + "\nTry '" + name + " --help'.\n") << c.options;
  }
  EXPECT_FALSE(std::filesystem::exists(history));
}

}  // namespace
