// The report's summary: what to work on and why, the confusions, the course's place and the
// calendar; the group least practised.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <nlohmann/json.hpp>
#include <sstream>

#include "history/course/course_characters.h"
#include "history/report/print_report.h"
#include "history/report/summary_output.h"
#include "history/report/text_format.h"
#include "history/report/trainer_report.h"
#include "history/schema.h"
#include "history/testing/history_fixture.h"
#include "tests/support/process.h"

namespace history {
namespace {

CharacterWeeks answers(char character, int answered, int good, int passes, int confused = 0) {
  CharacterWeeks c;
  c.character = character;
  c.answered = answered;
  c.weight = answered;
  c.good_weight = good;
  for (int i = 0; i < good; ++i) c.reaction.add(passes);
  c.confused = confused;
  c.confused_weight = confused;
  return c;
}

TEST(WorkOnRank, ByNeedAndOnlyWithAReason) {
  const std::vector<CharacterWeeks> characters = {
      answers('E', 10, 10, 100),     // right and as quick as the learner: nothing to work on
      answers('H', 10, 10, 300),     // right at the first try but three times slower
      answers('Q', 10, 5, 100, 5),   // half missed, half taken for another character
      answers('K', 10, 8, 110),      // a fifth missed
      answers('B', 10, 8, 110),      // as K: the character breaks the tie
      answers('T', 10, 9, 120, 1)};  // 90 % right, but confused once
  const auto ranked = rank_work_on(characters, 1.0, 10);
  ASSERT_EQ(ranked.size(), 5u);
  EXPECT_EQ(ranked[0].character, 'Q');
  EXPECT_DOUBLE_EQ(ranked[0].need, 0.5 + 0.25);
  EXPECT_EQ(why_text(ranked[0]), "accuracy confused");
  EXPECT_EQ(ranked[1].character, 'H');  // half of twice (the most) slower
  EXPECT_DOUBLE_EQ(ranked[1].need, 0.5);
  EXPECT_EQ(why_text(ranked[1]), "slow");
  EXPECT_DOUBLE_EQ(*ranked[1].against_yours, 3.0);
  EXPECT_EQ(ranked[2].character, 'B');
  EXPECT_EQ(ranked[3].character, 'K');
  EXPECT_EQ(why_text(ranked[3]), "accuracy");  // 1.1 times the learner's is not slow
  EXPECT_EQ(ranked[4].character, 'T');
  EXPECT_EQ(why_text(ranked[4]), "confused");
  EXPECT_EQ(rank_work_on(characters, 1.0, 2).size(), 2u);
  // Without a median of the learner's, nothing is slow.
  EXPECT_EQ(rank_work_on({answers('H', 10, 10, 300)}, std::nullopt, 5).size(), 0u);
}

TEST(LeastPractised, AtTheUsualSpeedWithTheGroupsBeforeSharingTheirPractice) {
  auto setting = [](int group, bool previous, int wpm, double learn, double practice) {
    return TrainerSettingFigures{group, previous, wpm, 18, {learn, practice, 0, 0}};
  };
  // 13 wpm has the most minutes; 1-3 gives each of its groups 2 of its 6.
  const auto least = least_practised({setting(1, false, 13, 1, 1), setting(3, true, 13, 0, 6),
                                      setting(2, false, 15, 0, 4), setting(4, false, 13, 0, 0.5),
                                      setting(5, false, 13, 0, 0.5), setting(6, false, 13, 0, 0.5),
                                      setting(7, false, 13, 0, 0.5), setting(8, false, 13, 0, 1)});
  ASSERT_TRUE(least);
  EXPECT_EQ(least->wpm_rate, 13);
  EXPECT_EQ(least->char_rate, 18);
  EXPECT_EQ(least->group, 4);  // 0.5 minutes, as 5, 6 and 7 have: the lowest of them
  EXPECT_DOUBLE_EQ(least->practice_minutes, 0.5);
  // A tie of speeds goes to the slower.
  EXPECT_EQ(least_practised({setting(1, false, 20, 0, 5), setting(1, false, 12, 0, 5)})->wpm_rate,
            12);
  EXPECT_FALSE(least_practised({}));
}

// The lines of `text`, each as wide as its characters without the terminal's escapes.
std::vector<std::size_t> widths(const std::string& text) {
  std::vector<std::size_t> lines{0};
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      lines.push_back(0);
    } else if (text[i] == '\x1b') {
      i = text.find('m', i);
    } else if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) {
      ++lines.back();
    }
  }
  lines.pop_back();  // after the last line break
  return lines;
}

// The fullest summary there can be, with the report's first line, fits 80 x 25 and keeps a line
// for the prompt; the course's characters that are no drawn character are left out.
TEST(SummaryText, FitsTheTerminalWhenFull) {
  CopydrillSummary full;
  full.from = "2029-08-18";
  full.to = "2029-09-14";
  full.your_median_seconds = 2.5;
  for (const char c : std::string("QWERT")) {
    WorkOn w{c, 99999, 0.123, 99.99, 39.99, 99999, true, true, true, 2};
    full.work_on.push_back(w);
  }
  for (const char c : std::string("ABCDEFGHIJ")) full.confusions.push_back({c, '?', 99999});
  full.course.started = true;
  full.course.introduced = "ETIANMSURWDKGOHVFLPJBXCYZQ0123456789.,?/=";
  full.course.next = {'X', 49, 44, 9999, "", false};
  full.course.due = "ETIANMSURWDKGOHVFLPJBXCYZQ0123456789\x1b\x07";
  for (int d = 0; d < 56; ++d) full.calendar.push_back({"2029-07-23", 99999, d % 5});
  full.busiest = 99999;
  const std::string first_line =
      "copydrill: 99999 sessions, 9999999 rounds, 2026-12-20 to 2029-09-14\n";
  for (const bool terminal : {false, true}) {
    SCOPED_TRACE(terminal ? "terminal" : "plain");
    full.course.next.behind = terminal ? "ETIANMSURWDKGOHVFLPJBXCYZQ" : "";
    ReportOptions options;
    options.terminal = terminal;
    std::ostringstream out;
    write_summary_text(out, full, options);
    const std::string text = first_line + out.str();
    const auto lines = widths(text);
    EXPECT_LE(lines.size(), 24u) << text;
    for (const std::size_t width : lines) EXPECT_LE(width, 79u) << text;
    EXPECT_NE(text.find("and 7 more"), std::string::npos) << text;
    EXPECT_NE(text.find(terminal ? "next X: held back by E T I A and 22 more; due: E and 35 more\n"
                                 : "next X: 44/45 right, median 99.99 s/1 s; due: E and 35 more\n"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find('\x07'), std::string::npos);
    if (!terminal) {
      EXPECT_EQ(text.find('\x1b'), std::string::npos);
    }
  }
}

class Summary : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
    testing::database_at_version(path_, latest_schema_version())
        .execute(testing::testdata("report_fixture.sql"));
  }
  std::string print(const std::string& program, ReportFormat format, bool detail = false) {
    ReportOptions options;
    options.format = format;
    options.detail = detail;
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(print_report(program, path_, options, out, err), 0) << err.str();
    return out.str();
  }
  nlohmann::json json() { return nlohmann::json::parse(print("copydrill", ReportFormat::json)); }

  test_support::ScratchDirectory scratch_{"history_summary"};
  std::filesystem::path path_ = scratch_ / "history.sqlite3";
};

TEST_F(Summary, InCsvAndJson) {
  const auto document = json();
  const auto& work_on = document["work_on"];
  EXPECT_EQ(work_on["from"], "2026-11-24");
  EXPECT_EQ(work_on["to"], "2026-12-21");
  EXPECT_DOUBLE_EQ(work_on["your_median_reaction_s"].get<double>(), 2.2);
  ASSERT_EQ(work_on["characters"].size(), 5u);
  EXPECT_EQ(work_on["characters"][4]["character"], "H");
  EXPECT_EQ(work_on["characters"][4]["why"], nlohmann::json::array({"slow"}));
  EXPECT_EQ(work_on["characters"][4]["rank"], 5);
  // Q typed for K in both cases; not the H taken for S before the four weeks, nor the 4 and the
  // Enter typed for 5, which were never drawn.
  EXPECT_EQ(document["confusions"], nlohmann::json::parse(R"([
    {"heard": "Q", "typed": "K", "times": 2}, {"heard": "K", "typed": "Q", "times": 1},
    {"heard": "S", "typed": "H", "times": 1}])"));
  EXPECT_EQ(document["course"], nullptr);
  const auto& calendar = document["calendar"];
  ASSERT_EQ(calendar.size(), 50u);  // seven weeks from Monday 2026-11-02, and Monday 2026-12-21
  EXPECT_EQ(calendar[0], nlohmann::json::parse(R"({"day": "2026-11-02", "answered": 0,
                                                  "level": 0})"));
  EXPECT_EQ(calendar[36], nlohmann::json::parse(R"({"day": "2026-12-08", "answered": 4,
                                                   "level": 3})"));

  const std::string csv = print("copydrill", ReportFormat::csv);
  EXPECT_NE(csv.find("\nwork_on,H,3,1.0000,3.00,,,,,5,slow,1.36,0,,,,\n"), std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\nconfusion,Q,,,,,,,,,,,,K,2,,\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\ncalendar,2026-12-20,7,,,,,,,,,,,,,4,\n"), std::string::npos) << csv;

  const auto trainer = nlohmann::json::parse(print("grouptrainer", ReportFormat::json));
  EXPECT_EQ(trainer["least_practised"], nlohmann::json::parse(R"({"group": 2, "wpm_rate": 13,
      "char_rate": 18, "practice_minutes": 0.0})"));
  EXPECT_EQ(trainer["settings"].size(), 3u);  // not the two passed through
  EXPECT_NE(print("grouptrainer", ReportFormat::csv).find("\nleast_practised,2,,13,18,,,0.00,,\n"),
            std::string::npos);
}

// The course as the drill would go on with it: .EJ in, 38 of their 40 answers right at the first
// try 0.3 s after the sound (two of . wrong, at its last); I next, waiting for answers and
// accuracy; . and E due long ago, . first (its last answer was wrong), J answered in 2099 not.
TEST_F(Summary, TheCourseAsTheDrillWouldGoOnWithIt) {
  const auto with_course = scratch_ / "course.sqlite3";
  std::string sql = R"(
INSERT INTO sessions (id, program, version, started_at) VALUES (1, 'copydrill', '0.1.0', '2026-12-01 10:00:00.000');
INSERT INTO rounds (id, session_id, number, started_at, started_ms, speed, tempo,
                    character_count) VALUES (1, 1, 1, '2026-12-01 10:00:00.000', 0, 20, 180, 40);
INSERT INTO course_starts VALUES (1, 1, '2026-12-01 10:00:00.000', 0);
INSERT INTO course_characters VALUES (1, 1, '.', '2026-12-01 10:00:00.000', 0),
  (2, 1, 'E', '2026-12-01 10:00:00.000', 0), (3, 1, 'J', '2026-12-01 10:00:00.000', 0);
)";
  int id = 0;
  const auto answer = [&](char c, bool good, const std::string& at) {
    ++id;
    sql +=
        "INSERT INTO characters (id, round_id, number, character, first_try, outcome, passes,"
        " answered_at) VALUES (" +
        std::to_string(id) + ", 1, " + std::to_string(id) + ", '" + c + "', '" +
        (good ? "good" : "wrong") + "', 'answered', " +
        std::to_string(course::sound_passes(c, 180) + 30) + ", '" + at + "');\n";
  };
  for (int i = 0; i < 14; ++i) answer('.', i < 12, format("2026-12-01 10:00:%02d.000", i));
  for (int i = 0; i < 13; ++i) answer('E', true, format("2026-12-01 10:01:%02d.000", i));
  for (int i = 0; i < 13; ++i) answer('J', true, format("2099-01-01 10:02:%02d.000", i));
  testing::database_at_version(with_course, latest_schema_version()).execute(sql);
  path_ = with_course;

  const std::string text = print("copydrill", ReportFormat::text);
  EXPECT_NE(text.find("\nCourse      3 in; next I: 38/45 right, median 0.30 s/1 s; due: . E\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(json()["course"], nlohmann::json::parse(R"({
    "introduced": [".", "E", "J"],
    "next": {"character": "I", "answers": 40, "first_try_good": 38, "median_after_sound_s": 0.3,
             "held_back_by": [], "waits_for": ["answers", "accuracy"]},
    "needs": {"answers": 50, "first_try_good": 45, "median_after_sound_s": 1.0},
    "due": [".", "E"]})"));
  const std::string csv = print("copydrill", ReportFormat::csv);
  EXPECT_NE(csv.find("\nintroduced,.,,,,,,,,,,,,,,,\nintroduced,E,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\nnext,I,40,0.9500,,,,,,,answers accuracy,,,,,,0.30\ndue,.,,,,,,,,,,,,,,,\n"
                     "due,E,,,,,,,,,,,,,,,\n"),
            std::string::npos)
      << csv;
}

// An answer of the last seven days weighs 1, one three weeks before an eighth, and one of more
// than four weeks before nothing.
TEST_F(Summary, RecentWeeksCountMore) {
  const auto fresh = scratch_ / "fresh.sqlite3";
  testing::database_at_version(fresh, latest_schema_version()).execute(R"(
INSERT INTO sessions (id, program, version, started_at) VALUES
  (1, 'copydrill', '0.1.0', '2026-11-20 10:00:00.000'),
  (2, 'copydrill', '0.1.0', '2026-11-30 10:00:00.000'),
  (3, 'copydrill', '0.1.0', '2026-12-21 10:00:00.000');
INSERT INTO rounds (id, session_id, number, started_at, started_ms, speed, tempo,
                    character_count) VALUES
  (1, 1, 1, '2026-11-20 10:00:00.000', 0, 20, 180, 4),
  (2, 2, 1, '2026-11-30 10:00:00.000', 0, 20, 180, 4),
  (3, 3, 1, '2026-12-21 10:00:00.000', 0, 20, 180, 4);
INSERT INTO characters (round_id, number, character, first_try, outcome, passes) VALUES
  (1, 1, 'A', 'wrong', 'answered', 100), (1, 2, 'A', 'wrong', 'answered', 100),
  (2, 1, 'A', 'wrong', 'answered', 100), (2, 2, 'A', 'wrong', 'answered', 100),
  (2, 3, 'A', 'wrong', 'answered', 100), (2, 4, 'A', 'wrong', 'answered', 100),
  (3, 1, 'A', 'good', 'answered', 100), (3, 2, 'A', 'good', 'answered', 100),
  (3, 3, 'A', 'good', 'answered', 100), (3, 4, 'A', 'good', 'answered', 100);)");
  path_ = fresh;
  const auto a = json()["work_on"]["characters"][0];
  EXPECT_EQ(a["character"], "A");
  EXPECT_EQ(a["answered"], 8);
  EXPECT_DOUBLE_EQ(a["first_try_accuracy"].get<double>(), 4 / 4.5);
}

// What a damaged or hand-made file holds in its text is never written as it is: a character
// that is no printable character is left out, in every form.
TEST_F(Summary, ControlBytesInTheFileAreNeverShown) {
  sql::Connection(path_.string(), SQLITE_OPEN_READWRITE)
      .execute(
          "UPDATE characters SET character = char(27) || '[2J' WHERE character = 'K';"
          "UPDATE characters SET character = char(7) WHERE character = 'H';"
          "UPDATE keys SET code = 155 WHERE code = 113");
  for (const auto format : {ReportFormat::text, ReportFormat::csv}) {
    for (const bool detail : {false, true}) {
      const std::string text = print("copydrill", format, detail);
      for (const char c : text) {
        EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= ' ') << int{c} << "\n" << text;
      }
      EXPECT_EQ(text.find("[2J"), std::string::npos) << text;
    }
  }
  EXPECT_EQ(json()["characters"].size(), 4u);
}

}  // namespace
}  // namespace history
