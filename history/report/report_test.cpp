/*
 * Tests the printed reports by calling print_report in process, with string streams in place of
 * the terminal. For each fixture test a fresh scratch directory gets a history at the latest
 * schema, filled from an SQL file, and the expected figures below all come from those rows. Text
 * is compared with golden files or searched for single lines, while CSV and JSON are checked by
 * rows and keys. Some tests build further files beside that history: empty, older, newer, damaged
 * or without write permission. The tests of bars and dates need no history.
 */
#include "history/report/print_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <sstream>

#include "history/report/report_output.h"
#include "history/schema.h"
#include "history/testing/history_fixture.h"
#include "tests/support/process.h"

namespace history {
namespace {

using test_support::ScratchDirectory;

class Report : public ::testing::Test {
 protected:
  void SetUp() override {
    // Days are local days: the golden texts are for UTC.
    setenv("TZ", "UTC", 1);
    // Makes the C library take up the new TZ; without it, local times could still follow the
    // machine's own zone and sessions near midnight could fall on another day.
    tzset();
    testing::database_at_version(path_, latest_schema_version())
        .execute(testing::testdata("report_fixture.sql"));
  }

  struct Printed {
    int status;
    std::string out;
    std::string err;
  };
  Printed print(const std::string& program, const ReportOptions& options,
                const std::filesystem::path& path) {
    // The two streams are kept apart so that a test can tell an error line from report text, and
    // can check that a failure printed nothing as a report.
    std::ostringstream out;
    std::ostringstream err;
    const int status = print_report(program, path, options, out, err);
    return {status, out.str(), err.str()};
  }
  Printed print(const std::string& program, const ReportOptions& options = {}) {
    return print(program, options, path_);
  }

  // Must be declared before path_, whose initialiser uses it: members are initialised in the order
  // of their declaration.
  ScratchDirectory scratch_{"history_report"};
  std::filesystem::path path_ = scratch_ / "history.sqlite3";
};

// The summary, and with --report-detail the tables after it.
TEST_F(Report, PlainTextMatchesTheGoldenTexts) {
  for (const std::string program : {"copydrill", "grouptrainer"}) {
    for (const bool detail : {false, true}) {
      SCOPED_TRACE(program + (detail ? " detail" : ""));
      ReportOptions options;
      options.detail = detail;
      const Printed printed = print(program, options);
      EXPECT_EQ(printed.status, 0);
      EXPECT_EQ(printed.err, "");
      EXPECT_EQ(printed.out,
                testing::testdata(program + (detail ? "_report_detail.txt" : "_report.txt")));
    }
  }
}

TEST_F(Report, SinceAndLastNarrowItToSessions) {
  struct Case {
    std::optional<std::string> since;
    std::optional<int> last;
    int copydrill_sessions;
    int answered;
    int grouptrainer_sessions;
  };
  // The unfiltered case sets the base of 5 sessions and 19 answers. Taking the last 4 leaves 17,
  // so the oldest session has 2. Asking for 9 is more than there are and gives them all, and a
  // date past the last session gives none. The last case sets both filters: the count is applied
  // within the sessions the date leaves.
  for (const Case& c :
       {Case{std::nullopt, std::nullopt, 5, 19, 2}, Case{"2026-12-21", std::nullopt, 1, 3, 1},
        Case{"2026-12-22", std::nullopt, 0, 0, 0}, Case{std::nullopt, 1, 1, 3, 1},
        Case{std::nullopt, 4, 4, 17, 2}, Case{std::nullopt, 9, 5, 19, 2},
        Case{"2026-12-20", 1, 1, 3, 1}}) {
    SCOPED_TRACE(c.since.value_or("-") + " " + std::to_string(c.last.value_or(0)));
    ReportOptions options;
    options.since = c.since;
    options.last = c.last;
    // JSON is used because it gives the counts even when they are 0, where text would print only
    // the line about nothing recorded.
    options.format = ReportFormat::json;
    const auto drill = nlohmann::json::parse(print("copydrill", options).out);
    EXPECT_EQ(drill["sessions"], c.copydrill_sessions);
    EXPECT_EQ(drill["total"]["answered"], c.answered);
    const auto trainer = nlohmann::json::parse(print("grouptrainer", options).out);
    EXPECT_EQ(trainer["sessions"], c.grouptrainer_sessions);
  }
}

TEST_F(Report, CsvAndJsonCarryTheSameFigures) {
  ReportOptions options;
  options.format = ReportFormat::csv;
  const std::string csv = print("copydrill", options).out;
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "kind,label,answered,first_try_accuracy,median_reaction_s,p90_reaction_s,repeats,"
            "skips,mean_wpm,rank,why,reaction_vs_yours,confused,typed,times,level,after_sound_s");
  // Q was answered 3 times, once right at the first try, hence 0.3333. The eight commas at the end
  // are the summary's empty columns, and the newlines at both ends make the search match a whole
  // row.
  EXPECT_NE(csv.find("\ncharacter,Q,3,0.3333,2.60,3.10,0,1,16.67,,,,,,,,\n"), std::string::npos)
      << csv;
  // 4 of 7 right at the first try gives 0.5714.
  EXPECT_NE(csv.find("\nday,2026-12-20,7,0.5714,1.50,4.00,1,1,17.14,,,,,,,,\n"), std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\ntotal,all,19,"), std::string::npos) << csv;

  options.format = ReportFormat::json;
  const auto json = nlohmann::json::parse(print("copydrill", options).out);
  ASSERT_EQ(json["characters"].size(), 6u);
  EXPECT_EQ(json["characters"][0]["character"], "5");  // weakest first
  EXPECT_EQ(json["characters"][1]["character"], "Q");
  EXPECT_DOUBLE_EQ(json["characters"][1]["median_reaction_s"].get<double>(), 2.6);
  EXPECT_EQ(json["characters"][1]["skips"], 1);

  options.format = ReportFormat::csv;
  const std::string trainer = print("grouptrainer", options).out;
  // A setting leaves the day empty, between char_rate and the minutes; the row for a day below
  // leaves the four setting columns empty instead.
  EXPECT_NE(trainer.find("\nsetting,3,1,15,20,,0.00,5.00,3,0\n"), std::string::npos) << trainer;
  EXPECT_NE(trainer.find("\nday,,,,,2026-12-20,1.00,15.00,6,3\n"), std::string::npos) << trainer;
}

TEST_F(Report, CsvQuotesCharactersThatNeedIt) {
  // The temporary connection closes at the end of this statement, so the changed characters are in
  // the file before the report opens it.
  sql::Connection(path_.string(), SQLITE_OPEN_READWRITE)
      .execute(
          "UPDATE characters SET character = ',' WHERE character = '5';"
          "UPDATE characters SET character = '\"' WHERE character = 'K'");
  ReportOptions options;
  options.format = ReportFormat::csv;
  const std::string csv = print("copydrill", options).out;
  EXPECT_NE(csv.find("\ncharacter,\",\",1,"), std::string::npos) << csv;
  // The four quotes are one at each end of the field and, between them, the character itself
  // doubled.
  EXPECT_NE(csv.find("\ncharacter,\"\"\"\",3,"), std::string::npos) << csv;
}

TEST_F(Report, OnATerminalWeakCharactersInColourAndTheTrendAsAChart) {
  ReportOptions options;
  options.terminal = true;
  options.detail = true;
  const std::string text = print("copydrill", options).out;
  // 5 (0 %) and Q (33 %) in red, K (67 %) too, E (100 %) plain.
  EXPECT_NE(text.find("\x1b[31m5 "), std::string::npos) << text;
  EXPECT_NE(text.find("\x1b[31mQ "), std::string::npos) << text;
  // E directly after the newline shows that no colour code comes before it.
  EXPECT_NE(text.find("\nE "), std::string::npos) << text;
  // 4 of 7 first tries on the first day: 40 cells x 4/7 = 22 6/7, drawn as 22 full and 7/8.
  std::string bar_of_first_day;
  for (int i = 0; i < 22; ++i) bar_of_first_day += "█";
  EXPECT_NE(text.find("2026-12-20  " + bar_of_first_day + "▉" + std::string(17, ' ') +
                      "  57.1%  1.50 s\n"),
            std::string::npos)
      << text;
  ReportOptions plain;
  plain.detail = true;
  // With detail on as well, so the tables that would be coloured on a terminal are printed and
  // searched too.
  EXPECT_EQ(print("copydrill", plain).out.find('\x1b'), std::string::npos);
}

// A day of the calendar shaded by the characters answered: in green shades on a terminal, in
// density glyphs in plain text; nothing answered is dots, the days after the last one blank.
TEST_F(Report, TheCalendarShadesEachDay) {
  ReportOptions options;
  options.terminal = true;
  const std::string text = print("copydrill", options).out;
  const std::string green = "\x1b[32m";
  const std::string reset = "\x1b[0m";
  // Tuesday 4 of the busiest day's 7 (up to 3/4), Thursday 3 (up to 1/2).
  EXPECT_NE(text.find("\n2026-12-07  ·· " + green + "▓▓" + reset + " ·· " + green + "▒▒" + reset +
                      " ·· ·· ··         7\n"),
            std::string::npos)
      << text;
  // Sunday's 7 answers are the most of any day, so it gets the full block.
  EXPECT_NE(text.find("\n2026-12-14  ·· ·· ·· ·· ·· ·· " + green + "██" + reset + "         7"),
            std::string::npos)
      << text;
  const std::string plain = print("copydrill").out;
  // The same week in plain text: "**" stands where the terminal has the darker shade and "++"
  // where it has the lighter one.
  EXPECT_NE(plain.find("\n2026-12-07  .. ** .. ++ .. .. ..         7\n"), std::string::npos)
      << plain;
  EXPECT_NE(plain.find("\n2026-12-21  ++                           3\n"), std::string::npos)
      << plain;
}

TEST(ReportBar, EighthsOfACell) {
  EXPECT_EQ(bar(0, 4), "    ");
  EXPECT_EQ(bar(1, 4), "████");
  EXPECT_EQ(bar(0.5, 4), "██  ");
  // Four cells hold 32 eighths, so 1/32 is the smallest bar that shows anything.
  EXPECT_EQ(bar(1.0 / 32, 4), "▏   ");
  EXPECT_EQ(bar(0.99, 4), "████");  // 31.7 eighths round to 32
  // Values outside 0 to 1 are clamped to an empty or a full bar, and the width stays at 2 cells.
  EXPECT_EQ(bar(-1, 2), "  ");
  EXPECT_EQ(bar(2, 2), "██");
}

TEST_F(Report, NothingRecordedGivesOneFriendlyLineAndCreatesNoFile) {
  // The two paths reach the same line by different ways: the missing file is never opened, while
  // the empty one has its tables but no rows, so its report loads with nothing in it.
  const auto missing = scratch_ / "none" / "history.sqlite3";
  const auto empty = scratch_ / "empty.sqlite3";
  testing::database_at_version(empty, latest_schema_version());
  for (const auto& path : {missing, empty}) {
    for (const std::string program : {"copydrill", "grouptrainer"}) {
      const Printed printed = print(program, {}, path);
      EXPECT_EQ(printed.status, 0);
      EXPECT_EQ(printed.out, "No " + program + " practice recorded yet in " + path.string() + ": " +
                                 (program == "copydrill" ? "your rounds" : "your sessions") +
                                 " will be kept there from the next one on.\n");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(missing));
  // The parent directory is checked too, since making it would already be a trace left by a mere
  // report.
  EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
}

TEST_F(Report, AnOlderFileIsReadAsItIs) {
  const auto old = scratch_ / "v1.sqlite3";
  testing::database_at_version(old, 1).execute(testing::testdata("schema_v1_rows.sql"));
  ReportOptions options;
  options.format = ReportFormat::json;
  const Printed drill = print("copydrill", options, old);
  EXPECT_EQ(drill.status, 0) << drill.err;
  EXPECT_EQ(nlohmann::json::parse(drill.out)["total"]["answered"], 2);
  // The first 34 characters end just after "recorded ", which leaves out the path and the rest of
  // the sentence.
  EXPECT_EQ(print("grouptrainer", {}, old).out.substr(0, 34), "No grouptrainer practice recorded ");
  // Still version 1, so reading the file has not upgraded its schema.
  EXPECT_EQ(sql::Connection(old.string(), SQLITE_OPEN_READONLY).integer_of("PRAGMA user_version"),
            1);
}

TEST_F(Report, FilesItCannotReadGiveOneLineAndStatusOne) {
  const auto newer = scratch_ / "newer.sqlite3";
  // Only the version number is raised, by one; the tables stay as they are, so nothing but the
  // version check can refuse this file.
  testing::database_at_version(newer, latest_schema_version())
      .execute("PRAGMA user_version = " + std::to_string(latest_schema_version() + 1));
  const auto notes = scratch_ / "notes.txt";
  { std::ofstream(notes) << "my notes, not a database\n"; }
  // The first text comes from print_report's own version check, the second from SQLite, passed on
  // through the error's what().
  for (const auto& [path, says] :
       {std::pair{newer, "is from a newer version"}, std::pair{notes, "file is not a database"}}) {
    const Printed printed = print("copydrill", {}, path);
    EXPECT_EQ(printed.status, 1);
    EXPECT_EQ(printed.out, "");
    EXPECT_NE(printed.err.find(says), std::string::npos) << printed.err;
    EXPECT_EQ(std::count(printed.err.begin(), printed.err.end(), '\n'), 1) << printed.err;
  }
}

// The names in a directory.
std::set<std::string> names_in(const std::filesystem::path& directory) {
  // A set, because directory_iterator gives entries in no fixed order and the test compares two
  // listings.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(directory))
    names.insert(entry.path().filename().string());
  return names;
}

// A history as the programs leave it (WAL mode), read by a user who may or may not write it or
// its directory (as root, by nobody), with what a recorder leaves beside it: the report reads it
// and nothing beside it is made or changed.
TEST_F(Report, AHistoryIsReadWithoutWritingAnythingBesideIt) {
  enum class Beside { nothing, recorder_open, wal_left };
  struct Case {
    const char* name;
    bool writable;  // the file and its directory, by the reader
    Beside beside;
    bool damaged;
  };
  const Case cases[] = {
      {"a history of one's own", true, Beside::nothing, false},
      {"another's history", false, Beside::nothing, false},
      {"another's history being recorded in", false, Beside::recorder_open, false},
      {"another's history with a WAL left and no shared memory", false, Beside::wal_left, false},
      {"a damaged history of one's own", true, Beside::nothing, true},
  };
  const std::string golden = testing::testdata("copydrill_report.txt");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto directory = scratch_ / c.name;
    std::filesystem::create_directory(directory);
    const auto path = directory / "history.sqlite3";
    // WAL mode is recorded in the database file itself, so every later connection uses it, the
    // report's included.
    testing::database_at_version(path, latest_schema_version())
        .execute(testing::testdata("report_fixture.sql") + "; PRAGMA journal_mode = WAL");
    if (c.damaged) {
      std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
      // Overwrites 200 bytes well past the start. The header stays whole, so the file still passes
      // for a database and the damage shows only when the content is read.
      file.seekp(4096);
      file << std::string(200, 'Z');
    }
    std::optional<sql::Connection> recorder;
    if (c.beside == Beside::recorder_open) {
      recorder.emplace(path.string(), SQLITE_OPEN_READWRITE);
      // SQLite opens files lazily, so a query is needed before the WAL and its shared memory
      // appear beside the history. The connection then stays open until the end of this round of
      // the loop, while the report reads.
      recorder->integer_of("SELECT count(*) FROM rounds");
    }
    // Leaves an empty WAL file without the shared-memory file that normally goes with it, which a
    // reader without write permission on the directory cannot create.
    if (c.beside == Beside::wal_left) std::ofstream(path.string() + "-wal");
    using std::filesystem::perms;
    // Permissions are set only now, since the steps above still had to write here. The bits for
    // others are the ones that count when the tests run as root and the report is read by another
    // user.
    std::filesystem::permissions(path, c.writable ? perms::owner_read | perms::owner_write |
                                                        perms::others_read | perms::others_write
                                                  : perms::owner_read | perms::others_read);
    std::filesystem::permissions(directory, c.writable
                                                ? perms::all
                                                : perms::owner_read | perms::owner_exec |
                                                      perms::others_read | perms::others_exec);
    // Both snapshots are taken after the setup, so files left by the recorder count as already
    // there.
    const std::set<std::string> before = names_in(directory);
    const std::string bytes = test_support::read_file(path);
    const int outcome = testing::run_unprivileged([&] {
      const Printed printed = print("copydrill", {}, path);
      // The callback can hand back only a number: 1 for an unexpected status, 2 for the right
      // status with the wrong text, 0 for a pass. The message goes to cerr so that a failure can
      // be understood. A damaged file should give status 1, and its text is not compared.
      if (printed.status != (c.damaged ? 1 : 0)) {
        std::cerr << printed.err;
        return 1;
      }
      return printed.status == 0 && printed.out != golden ? 2 : 0;
    });
    EXPECT_EQ(outcome, 0);
    EXPECT_EQ(names_in(directory), before);
    EXPECT_EQ(test_support::read_file(path), bytes);
    // Write permission comes back before the recorder closes at the end of this round, and so that
    // the directory's entries can be removed again.
    std::filesystem::permissions(directory, perms::all);
  }
}

TEST(ReportDate, OnlyRealDates) {
  for (const char* good : {"2026-12-22", "2024-02-29", "1999-01-01"}) {
    EXPECT_TRUE(is_report_date(good)) << good;
  }
  // Each breaks a different rule: a month 13, a leap day in a common year, a missing zero, a short
  // year, slashes, something after the date, no text at all, and a word.
  for (const char* bad : {"2026-13-01", "2025-02-29", "2026-1-01", "26-12-22", "2026/12/22",
                          "2026-12-22x", "", "yesterday"}) {
    EXPECT_FALSE(is_report_date(bad)) << bad;
  }
}

}  // namespace
}  // namespace history
