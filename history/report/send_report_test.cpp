/*
 * Writes a small practice history into a scratch database, then checks the senddrill report and
 * the list of weakest characters made from it. SetUp stores two sessions through HistoryWriter, in
 * the way a program would, and closes its connection; the tests then give only the file's path to
 * print_report or weakest_sent_characters. The expected figures all follow from the table in
 * write_sessions, so a change there moves the totals, days and reasons in several tests at once.
 * Tests that need another history change a copy of the file.
 */
#include "history/report/send_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "history/history_writer.h"
#include "history/report/print_report.h"
#include "history/report/weakest_sent.h"
#include "history/schema.h"
#include "history/testing/history_fixture.h"
#include "tests/support/process.h"

namespace history {
namespace {

using test_support::ScratchDirectory;

// Events carry their own time in nanoseconds, while their stamps are in milliseconds; this turns
// the second into the first.
constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kFirstDayMs = 1'797'757'200'000;  // 2026-12-20 09:00 UTC

// One character as the learner sent it, its timings in units of its round's speed.
struct Keyed {
  // 0 in free sending, where nothing was asked for: such a character counts as free, not as sent,
  // and is neither right nor wrong.
  char target;
  const char* decoded;
  const char* pattern;
  std::vector<double> marks;
  std::vector<double> spaces;
  double space_before;  // 0: the first of a line
  bool word_before;
  double dot_ms = 0;  // keyed at, when not the round's
};

// The chosen speed and the keyed dot are separate so that they can disagree: 15 wpm means a dot of
// 1200 / 15 = 80 ms, but the second session is keyed at 100 ms. Its units come out as written
// below only if the report measures them against the learner's own dot.
struct SendRound {
  double wpm;     // chosen
  double dot_ms;  // as keyed
  const char* material;
  std::vector<Keyed> characters;
  // When false no SendRoundEnded is written, yet the report still counts the round and its
  // characters.
  bool ended;  // the last round of the second session was cut off
};

// Two sessions on two days, the second keyed slower than chosen: Q's dahs short throughout and
// once unreadable, K once read as Y and once not read at all, E's character spaces short, a T and
// an E in free sending.
void write_sessions(sql::Connection& connection) {
  // A space_before of 0 starts a new line in the report only if the character has marks. So the
  // last K of the round "weakest", with none, stays in the line before it, while the free T and E
  // make two lines, with dots of 100 and 150 ms.
  const std::vector<std::vector<SendRound>> sessions = {
      {{20,
        60,
        "group 1",
        {{'Q', "Q", "--.-", {2.4, 2.4, 1, 2.4}, {1, 1, 1}, 0, false},
         {'K', "Y", "-.--", {3, 1, 3, 3}, {1, 1, 1}, 3, false},
         {'E', "E", ".", {1}, {}, 2, false},
         {'Q', "Q", "--.-", {2.4, 2.4, 1, 2.4}, {1, 1, 1}, 7, true}},
        true}},
      {{15,
        100,
        "weakest",
        {{'K', "K", "-.-", {3, 1, 3}, {1, 1}, 0, false},
         {'Q', "", "--.--", {2.4, 2.4, 1, 2.4, 2.4}, {1, 1, 1, 1}, 3, false},
         {'E', "E", ".", {1}, {}, 1.4, false},
         {'K', "", "", {}, {}, 0, false}},
        true},
       // Two lines, the second slower: each in its own dots.
       {15,
        100,
        "free",
        {{0, "T", "-", {3}, {}, 0, false}, {0, "E", ".", {1}, {}, 0, false, 150}},
        false}}};
  for (std::size_t s = 0; s < sessions.size(); ++s) {
    // The second session starts 34 hours after the first, at 19:00 UTC on the 21st, so the two
    // fall on different days.
    const std::int64_t start_ms = kFirstDayMs + static_cast<std::int64_t>(s) * 34 * 3'600'000;
    // One writer for each session, in order of time: the later session gets the higher id, and
    // that is what `last` goes by.
    HistoryWriter writer(connection, {"senddrill", "0.1.0", start_ms});
    std::vector<StampedEvent> events;
    std::int64_t at_ms = 1000;
    for (const SendRound& round : sessions[s]) {
      events.push_back({start_ms + at_ms, SendRoundStarted{at_ms * kMs, round.wpm, 700,
                                                           SendKey::straight, round.material}});
      int right = 0;
      for (const Keyed& k : round.characters) {
        // Units become milliseconds here, by the character's own dot if it has one: E's 1 unit at
        // 150 is a mark of 150 ms.
        const double dot_ms = k.dot_ms > 0 ? k.dot_ms : round.dot_ms;
        CharacterSent sent{
            at_ms * kMs,  k.target, k.decoded, k.pattern, {}, {}, k.space_before * dot_ms,
            k.word_before};
        for (const double units : k.marks) sent.marks_ms.push_back(units * dot_ms);
        for (const double units : k.spaces) sent.spaces_ms.push_back(units * dot_ms);
        // A target of 0 makes a string holding one NUL, which equals no decoded text, so free
        // characters are not counted as right. Neither is an unread one, whose decoded text is
        // empty.
        right += k.decoded == std::string(1, k.target);
        events.push_back({start_ms + at_ms, sent});
        // The clock runs on through all rounds of a session, so the events stay in order of time.
        at_ms += 1000;
      }
      if (round.ended) {
        const int asked = static_cast<int>(round.characters.size());
        events.push_back({start_ms + at_ms, SendRoundEnded{at_ms * kMs, asked, right, "GOOD"}});
      }
    }
    writer.write(events);
  }
}

class SendReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // SQLite's 'localtime' follows the process's time zone. Without a fixed one the days in the
    // report, and with them the golden text, would depend on the machine.
    setenv("TZ", "UTC", 1);
    tzset();
    sql::Connection connection = testing::database_at_version(path_, latest_schema_version());
    write_sessions(connection);
  }

  // Expects nothing on the error stream, so it suits only reports that succeed or fail silently.
  std::string print(const ReportOptions& options, int expected_status = 0) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(print_report("senddrill", path_, options, out, err), expected_status);
    EXPECT_EQ(err.str(), "");
    return out.str();
  }
  // Takes the options by value, so that setting the format leaves the caller's as they were.
  nlohmann::json json(ReportOptions options = {}) {
    options.format = ReportFormat::json;
    return nlohmann::json::parse(print(options));
  }

  // Must stay declared before path_, which is built from it.
  ScratchDirectory scratch_{"history_send_report"};
  std::filesystem::path path_ = scratch_ / "history.sqlite3";
};

TEST_F(SendReportTest, PlainTextMatchesTheGoldenText) {
  EXPECT_EQ(print({}), testing::testdata("senddrill_report.txt"));
}

TEST_F(SendReportTest, WorstFirstWithTheReasonAndTheTrendByDay) {
  const auto report = json();
  EXPECT_EQ(report["sessions"], 2);
  EXPECT_EQ(report["rounds"], 3);
  struct Row {
    const char* character;
    int sent;
    int right;
    int free;
    const char* reason;
  };
  // `sent` and `right` count only characters asked for. E was asked for twice and keyed once more
  // in free sending; T was only keyed freely, so it has no accuracy and no reason, and comes last.
  const Row rows[] = {
      {"K", 3, 1, 0, "1 of 3 right, not read once, read as Y once"},
      {"Q", 3, 2, 0, "2 of 3 right, read as --.-- once; dahs short, 2.4 units"},
      {"E", 2, 2, 1, "character spaces short, 1.7 units"},
      {"T", 0, 0, 1, ""},
  };
  ASSERT_EQ(report["characters"].size(), std::size(rows));
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].character);
    const auto& c = report["characters"][i];
    EXPECT_EQ(c["character"], rows[i].character);
    EXPECT_EQ(c["sent"], rows[i].sent);
    EXPECT_EQ(c["right"], rows[i].right);
    EXPECT_EQ(c["free"], rows[i].free);
    EXPECT_EQ(c["reason"], rows[i].reason);
  }
  // Q's units at its standard length are 13 for --.- (marks 3 + 3 + 1 + 3 and three spaces) and 17
  // for --.--, so 13 + 13 + 17 = 43. As keyed, with dahs of 2.4, they last 11.2 dots twice at 60
  // ms and 14.6 dots at 100 ms.
  const auto& q = report["characters"][1];
  EXPECT_DOUBLE_EQ(q["dah_units"].get<double>(), 2.4);
  EXPECT_NEAR(q["dah_spread"].get<double>(), 0, 1e-6);
  EXPECT_DOUBLE_EQ(q["dot_units"].get<double>(), 1);
  EXPECT_DOUBLE_EQ(q["dah_dot_ratio"].get<double>(), 2.4);
  // A sending that could not be read is listed by its pattern, and right ones are left out.
  EXPECT_EQ(q["read_as"], nlohmann::json({{"--.--", 1}}));
  // Q's own speed: 43 units of marks and spaces in 2 x 672 ms at 20 wpm, 1460 ms at 12.
  EXPECT_DOUBLE_EQ(q["wpm"].get<double>(), 1200.0 * 43 / 2804);
  // E's spaces before it were 2 and 1.4 units: mean 1.7, and 0.3 from it on either side. The free
  // E began a line and adds none. With no dah in E, the dah figures are null, not 0.
  const auto& e = report["characters"][2];
  EXPECT_DOUBLE_EQ(e["character_space_units"].get<double>(), 1.7);
  EXPECT_NEAR(e["character_space_spread"].get<double>(), 0.3, 1e-9);
  EXPECT_EQ(e["dah_units"], nullptr);
  EXPECT_EQ(e["dah_dot_ratio"], nullptr);

  ASSERT_EQ(report["days"].size(), 2u);
  EXPECT_EQ(report["days"][0]["day"], "2026-12-20");
  EXPECT_DOUBLE_EQ(report["days"][0]["accuracy"].get<double>(), 0.75);
  EXPECT_EQ(report["days"][1]["day"], "2026-12-21");
  EXPECT_EQ(report["days"][1]["sent"], 4);
  EXPECT_EQ(report["days"][1]["free"], 2);
  EXPECT_DOUBLE_EQ(report["total"]["accuracy"].get<double>(), 5.0 / 8);
  // Only the second Q of the first round follows a word space.
  EXPECT_DOUBLE_EQ(report["total"]["word_space_units"].get<double>(), 7);

  // The later session alone: four asked for in "weakest", while the two of "free" do not count as
  // sent.
  ReportOptions last;
  last.last = 1;
  EXPECT_EQ(json(last)["total"]["sent"], 4);
}

TEST_F(SendReportTest, OnATerminalTheWorstInColourAndTheTrendAsAChart) {
  ReportOptions options;
  options.terminal = true;
  const std::string text = print(options);
  // K (33 %) and Q (67 %) red, E (all right, its spacing off) yellow, T plain.
  EXPECT_NE(text.find("\x1b[31mK "), std::string::npos) << text;
  EXPECT_NE(text.find("\x1b[31mQ "), std::string::npos) << text;
  EXPECT_NE(text.find("\x1b[33mE "), std::string::npos) << text;
  EXPECT_NE(text.find("\nT "), std::string::npos) << text;
  // 3 of 4 right on the first day: 30 of 40 cells.
  std::string three_quarters;
  for (int i = 0; i < 30; ++i) three_quarters += "\u2588";
  // The speed is of the whole day: Q, K, E and Q make 13 + 13 + 1 + 13 = 40 units in 672 + 780 +
  // 60 + 672 = 2184 ms, and 1200 * 40 / 2184 is 22.0.
  EXPECT_NE(
      text.find("\n2026-12-20  " + three_quarters + std::string(10, ' ') + "  75.0%  22.0 wpm\n"),
      std::string::npos)
      << text;
}

// The text tells the ten worst why, or that there is nothing to tell.
TEST_F(SendReportTest, TheReasonsOfTheTenWorstAtMost) {
  struct Case {
    const char* rows;
    const char* first;
    long lines;
  };
  // The first case keeps only the K that was sent right. Marks go before characters, since their
  // condition looks the characters up. IS NOT also matches the free characters, whose target is
  // NULL; != would leave them in.
  const Case cases[] = {
      {"DELETE FROM sent_marks WHERE character_id IN (SELECT id FROM sent_characters"
       " WHERE target IS NOT 'K' OR decoded != 'K');"
       "DELETE FROM sent_characters WHERE target IS NOT 'K' OR decoded != 'K'",
       "Every character sent right and well timed.\n", 1},
      // A to L asked for and read as E: fifteen to tell.
      {"WITH RECURSIVE n (value) AS (SELECT 65 UNION ALL SELECT value + 1 FROM n WHERE value < 76)"
       " INSERT INTO sent_characters (round_id, number, at_ms, target, decoded, pattern,"
       " word_before) SELECT 1, value, 0, char(value), 'E', '.', 0 FROM n",
       "A: 0 of 1 right, read as E once\n", 10},
  };
  const auto changed = scratch_ / "changed.sqlite3";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    // Copied afresh for every case, so no case sees the changes of the one before.
    std::filesystem::copy_file(path_, changed, std::filesystem::copy_options::overwrite_existing);
    // The connection is a temporary, closed at the end of this statement and so before the report
    // opens the file.
    sql::Connection(changed.string(), SQLITE_OPEN_READWRITE).execute(c.rows);
    std::ostringstream out;
    std::ostringstream err;
    ASSERT_EQ(print_report("senddrill", changed, {}, out, err), 0) << err.str();
    const std::string text = out.str();
    const std::string heading = "Worst sent, and why\n";
    const auto start = text.find(heading) + heading.size();
    // Takes the section up to the blank line, with the newline of its last line but not the empty
    // one, so that counting newlines counts lines.
    const std::string told = text.substr(start, text.find("\n\n", start) + 1 - start);
    EXPECT_EQ(told.substr(0, std::string(c.first).size()), c.first) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '\n'), c.lines) << told;
  }
}

TEST_F(SendReportTest, CsvColumns) {
  ReportOptions options;
  options.format = ReportFormat::csv;
  const std::string csv = print(options);
  EXPECT_EQ(csv.substr(0, csv.find('\n')),
            "kind,label,sent,free,right,accuracy,dah_dot_ratio,dot_units,dot_spread,dah_units,"
            "dah_spread,element_space_units,element_space_spread,character_space_units,"
            "character_space_spread,word_space_units,word_space_spread,wpm,read_as,reason");
  // K's space of 3.00 comes from its first sending alone; the others have no space before them. In
  // read_as the empty name before ":1" is the K not read at all. The speed is 13 + 9 = 22 units in
  // 780 + 900 ms.
  EXPECT_NE(csv.find("\ncharacter,K,3,0,1,0.3333,3.00,1.00,0.00,3.00,0.00,1.00,0.00,3.00,0.00,,,"
                     "15.71,:1 Y:1,\"1 of 3 right, not read once, read as Y once\"\n"),
            std::string::npos)
      << csv;
  // With nothing asked for, accuracy is empty rather than 0; 3 units in 300 ms make 12 wpm.
  EXPECT_NE(csv.find("\ncharacter,T,0,1,0,,,,,3.00,0.00,,,,,,,12.00,,\n"), std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\nday,2026-12-20,4,0,3,0.7500,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\ntotal,all,8,2,5,0.6250,"), std::string::npos) << csv;

  // JSON has the same fields, a character's under "character" for the kind and the label.
  std::set<std::string> columns;
  std::istringstream header(csv.substr(0, csv.find('\n')));
  for (std::string column; std::getline(header, column, ',');) columns.insert(column);
  columns.erase("kind");
  columns.erase("label");
  columns.insert("character");
  std::set<std::string> fields;
  const auto report = json();
  for (const auto& [field, value] : report["characters"][0].items()) fields.insert(field);
  // Compared as sets, so the order of the columns does not matter, but a field added to one format
  // and not to the other fails here.
  EXPECT_EQ(fields, columns);
}

TEST_F(SendReportTest, TheWeakestForTheProgramAndNothingFromAHistoryItCannotRead) {
  // The same order as in the report; a limit above the number of characters gives them all, T
  // included.
  EXPECT_EQ(weakest_sent_characters(path_, 2), "KQ");
  EXPECT_EQ(weakest_sent_characters(path_, 10), "KQET");
  EXPECT_EQ(weakest_sent_characters(path_, 0), "");

  const auto older = scratch_ / "v2.sqlite3";
  testing::database_at_version(older, 2);
  const auto newer = scratch_ / "newer.sqlite3";
  std::filesystem::copy_file(path_, newer);
  // One version above the latest this program knows, with everything else in the file unchanged.
  sql::Connection(newer.string(), SQLITE_OPEN_READWRITE)
      .execute("PRAGMA user_version = " + std::to_string(latest_schema_version() + 1));
  const auto notes = scratch_ / "notes.txt";
  { std::ofstream(notes) << "my notes, not a database\n"; }
  const auto damaged = scratch_ / "damaged.sqlite3";
  std::filesystem::copy_file(path_, damaged);
  {
    // Opened for reading and writing so that the file is not cut to nothing. The first 4096 bytes,
    // with SQLite's header, stay whole: the file still looks like a database and fails only when
    // read further.
    std::fstream file(damaged, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(4096);
    file << std::string(4096, 'Z');
  }
  for (const auto& path : {scratch_ / "missing.sqlite3", older, newer, notes, damaged}) {
    SCOPED_TRACE(path.string());
    EXPECT_EQ(weakest_sent_characters(path, 5), "");
  }
  // Asking for the weakest must not create a history where there was none.
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "missing.sqlite3"));

  // The report says so: nothing of senddrill in an older file, one line for a damaged one.
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(print_report("senddrill", older, {}, out, err), 0);
  EXPECT_EQ(out.str(), "No senddrill practice recorded yet in " + older.string() +
                           ": your rounds will be kept there from the next one on.\n");
  out.str("");
  EXPECT_EQ(print_report("senddrill", damaged, {}, out, err), 1);
  EXPECT_EQ(out.str(), "");
  const std::string line = err.str();
  // `err` was not cleared after the older file's report, so this and the count of lines below also
  // show that that report wrote no error.
  EXPECT_EQ(line.rfind("senddrill: cannot read the history " + damaged.string() + ": ", 0), 0u)
      << line;
  EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1) << line;
}

}  // namespace
}  // namespace history
