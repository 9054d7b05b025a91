/*
 * Runs merge_history on real history files in scratch directories, written through the recorder
 * and its logs. The recording helpers build histories with fixed clocks, so that two runs give the
 * same rows; the reading helpers turn a file back into text, counts, reports or bytes to compare.
 * Several tests merge the same file twice and expect the second merge to leave the rows alone.
 * Each helper opens and closes its own connection, so a file can be read, merged and read again in
 * turn.
 */
#include "history/merge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "history/course_loader.h"
#include "history/drill_log.h"
#include "history/file_recorder.h"
#include "history/history_file.h"
#include "history/report/print_report.h"
#include "history/schema.h"
#include "history/testing/history_fixture.h"
#include "history/trainer_log.h"
#include "tests/support/process.h"

namespace history {
namespace {

using test_support::ScratchDirectory;

// Nanoseconds in a millisecond: the logs take times in nanoseconds, while the helpers here reckon
// in milliseconds.
constexpr std::int64_t kMs = 1'000'000;
// 2026-12-20 09:00:00 UTC.
constexpr std::int64_t kWallClockMs = 1'797'757'200'000;

FileRecorder::Settings settings_for(const std::filesystem::path& path, const std::string& program,
                                    std::int64_t start_ms) {
  // The clock always answers one second after the start, so the stamps depend on start_ms alone
  // and not on when the test runs.
  return {path, false, {program, "0.1.0", start_ms}, [start_ms] { return start_ms + 1000; }};
}

// One character tried wrong and then right, and one skipped, so a round holds two characters and
// three keys with three different judgements.
void drill_round(DrillLog& log, std::int64_t at_ms, char character) {
  log.round_started(at_ms * kMs, 20, 180, 2);
  log.character_started(1, character);
  log.key_judged('x', 12, Judgement::wrong);
  // Turns the capital into its small letter, 'K' into 'k', so the character passed in must be A to
  // Z.
  log.key_judged(character + ('a' - 'A'), 40, Judgement::good);
  log.character_started(2, 'E');
  log.key_judged(256 + 68, 30, Judgement::skip);
  log.round_ended(1, 2, 70, "KEEP PRACTICING!");
}

// Two settings with one character under each, one typed and one sent, so both kinds of trainer
// character are in the file.
void trainer_stretch(TrainerLog& log) {
  TrainerSetting setting{13, 18, 700, 2, false, TrainerMode::learn};
  log.setting_is(0, setting);
  log.character_typed(1000 * kMs, 'K');
  setting.mode = TrainerMode::practice;
  log.setting_is(2000 * kMs, setting);
  log.character_sent(2500 * kMs, 'M');
  log.ended(9000 * kMs);
}

// A history with a session of each program, every table holding rows.
void record_both(const std::filesystem::path& path, std::int64_t start_ms, char character) {
  {
    // The braces end each recorder before the next one opens the same file.
    FileRecorder recorder(settings_for(path, "copydrill", start_ms));
    DrillLog log(recorder);
    // The course calls are here so that the course's tables get rows too; the first test fails if
    // a table stays empty.
    log.course_started(".E", true);
    drill_round(log, 100, character);
    log.character_introduced(character);
    drill_round(log, 9000, character);
    recorder.finish();
  }
  {
    FileRecorder recorder(settings_for(path, "grouptrainer", start_ms + 60'000));
    TrainerLog log(recorder);
    trainer_stretch(log);
    recorder.finish();
  }
  // A sending round: its characters and their marks follow their session through two tables.
  FileRecorder recorder(settings_for(path, "senddrill", start_ms + 120'000));
  recorder.record(SendRoundStarted{1'000'000'000, 20, 700, SendKey::straight, "group 1"});
  // Three marks with two spaces between them: the last mark is written without a space after it.
  recorder.record(CharacterSent{2'000'000'000,
                                character,
                                std::string(1, character),
                                "-.-",
                                {180, 60, 180},
                                {60, 60},
                                0,
                                false});
  recorder.record(SendRoundEnded{3'000'000'000, 1, 1, "GOOD"});
  recorder.record(SessionEnded{4'000'000'000});
  recorder.finish();
}

// Every row of every table, ids and all, in order.
std::string dump(const std::filesystem::path& path) {
  sql::Connection connection = open_for_reading(path);
  std::string text;
  for (const std::string& table : table_names(connection)) {
    // Sorting by the first two columns makes the text repeatable. It also means that each table
    // needs at least two columns, or SQLite rejects the statement.
    auto rows = connection.prepare("SELECT * FROM \"" + table + "\" ORDER BY 1, 2");
    text += "-- " + table + "\n";
    while (rows.step()) {
      for (int i = 0; i < rows.columns(); ++i) {
        if (i > 0) text += '|';
        // NULL gets a word of its own, so that it does not read the same as an empty text.
        text += rows.is_null(i) ? std::string("NULL") : rows.text(i);
      }
      text += "\n";
    }
  }
  return text;
}

std::int64_t count(const std::filesystem::path& path, const std::string& table) {
  sql::Connection connection = open_for_reading(path);
  return connection.integer_of("SELECT count(*) FROM \"" + table + "\"");
}

std::string report(const std::string& program, const std::filesystem::path& path,
                   ReportFormat format = ReportFormat::text) {
  std::ostringstream out;
  std::ostringstream err;
  ReportOptions options;
  options.format = format;
  // A report that fails marks the test as failed, with the error text, but the test goes on with
  // what was printed.
  EXPECT_EQ(print_report(program, path, options, out, err), 0) << err.str();
  return out.str();
}

MergeCounts merge(const std::filesystem::path& into, const std::filesystem::path& from) {
  // Opened anew for each merge and closed on return. A target that does not exist yet is created
  // here, which the first test relies on.
  sql::Connection target = open_for_recording(into, false);
  return merge_history(target, from);
}

// Gives an empty string for a file that cannot be opened, so the case of a missing file can go
// through the same comparison as the others.
std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A snapshot of a history as it stands, with what its WAL holds.
void snapshot(const std::filesystem::path& from, const std::filesystem::path& to) {
  sql::Connection connection(from.string(), SQLITE_OPEN_READWRITE);
  // A plain copy of the file could miss what is still in the WAL; VACUUM INTO writes the committed
  // state as one new file. The destination must not hold a database already.
  connection.prepare("VACUUM INTO ?").run(to.string());
}

TEST(MergeHistory, IntoAnEmptyHistoryEveryTableComesWhole) {
  ScratchDirectory scratch("history_merge");
  const auto source = scratch / "source.sqlite3";
  const auto target = scratch / "target.sqlite3";
  record_both(source, kWallClockMs, 'K');
  {
    // Every table of the schema has rows here, so that none escapes the checks below: a new
    // table needs rows in this history first.
    sql::Connection connection = open_for_reading(source);
    for (const std::string& table : table_names(connection)) {
      // Guards the count comparison below, which an empty table would pass without proving
      // anything.
      EXPECT_GT(count(source, table), 0) << table << " has no rows in the test's history";
    }
  }
  const MergeCounts counts = merge(target, source);
  // One session for each of the three programs.
  EXPECT_EQ(counts.added, 3);
  EXPECT_EQ(counts.updated + counts.kept, 0);
  sql::Connection connection = open_for_reading(source);
  for (const std::string& table : table_names(connection)) {
    EXPECT_EQ(count(target, table), count(source, table)) << table;
  }
  for (const char* program : {"copydrill", "grouptrainer", "senddrill"}) {
    // Equal counts alone would not show wrong references; the reports read the rows through their
    // links.
    EXPECT_EQ(report(program, target), report(program, source)) << program;
    EXPECT_EQ(report(program, target, ReportFormat::json),
              report(program, source, ReportFormat::json));
  }
}

TEST(MergeHistory, KeepsBothHistoriesAndTwiceIsOnce) {
  ScratchDirectory scratch("history_merge");
  const auto ours = scratch / "ours.sqlite3";
  const auto theirs = scratch / "theirs.sqlite3";
  record_both(ours, kWallClockMs, 'K');
  // A day later and with another letter, so that none of its sessions is one of ours and its rows
  // can be told apart.
  record_both(theirs, kWallClockMs + 86'400'000, 'Q');
  const std::string their_bytes = file_bytes(theirs);

  const MergeCounts first = merge(ours, theirs);
  EXPECT_EQ(first.added, 3);
  // Each history brings three sessions, two rounds, two trainer characters and three marks, so the
  // merged one holds twice that.
  EXPECT_EQ(count(ours, "sessions"), 6);
  EXPECT_EQ(count(ours, "rounds"), 4);
  EXPECT_EQ(count(ours, "trainer_characters"), 4);
  EXPECT_EQ(count(ours, "sent_marks"), 6);
  // The dump includes the ids, so comparing it later shows that the second merge neither rewrote
  // nor renumbered a row.
  const std::string once = dump(ours);
  EXPECT_NE(report("copydrill", ours).find("Q"), std::string::npos);

  const MergeCounts second = merge(ours, theirs);
  EXPECT_EQ(second.added + second.updated, 0);
  EXPECT_EQ(second.kept, 3);
  EXPECT_EQ(dump(ours), once);
  EXPECT_EQ(merge_counts_text(second), "0 sessions added, 0 brought up to date, 3 already there");
  // The file merged was only read.
  EXPECT_EQ(file_bytes(theirs), their_bytes);

  // And the other way round: the same sessions, each once.
  merge(theirs, ours);
  // Three were its own and three come from the merged history; its own, already in there, are not
  // doubled.
  EXPECT_EQ(count(theirs, "sessions"), 6);
  for (const char* program : {"copydrill", "grouptrainer", "senddrill"}) {
    // The ids differ between the two files, as each kept its own rows first, yet the reports have
    // to agree.
    EXPECT_EQ(report(program, theirs, ReportFormat::json),
              report(program, ours, ReportFormat::json));
  }
}

// Two copies of one session are the same record at two moments: the later one wins, whichever
// way it is merged.
// A copydrill session for the course's tests: from `day` (every event stamped then), the course
// begun (first over the record, or again) or not, and `answers` first tries right of E.
struct CourseSession {
  int day;
  // `first` passes true to course_started and `again` passes false; `none` does not call it.
  enum { none, first, again } course;
  int answers;
  char introduced = 0;  // a character the course brings in at the session's start
};

void record_course_session(const std::filesystem::path& path, const CourseSession& session,
                           int number) {
  // The product is worked out as an int, so day can go up to 24 before it overflows.
  FileRecorder recorder(settings_for(path, "copydrill", kWallClockMs + session.day * 86'400'000));
  DrillLog log(recorder);
  if (session.course != CourseSession::none) {
    log.course_started(".E", session.course == CourseSession::first);
  }
  if (session.introduced != 0) log.character_introduced(session.introduced);
  log.round_started(0, 20, 180, session.answers);
  for (int i = 1; i <= session.answers; ++i) {
    log.character_started(i, 'E');
    // Each answer its own: the session's number and its place.
    log.key_judged('e', 100 * number + i, Judgement::good);
  }
  log.round_ended(session.answers, 0, 100, "EXCELLENT!");
  recorder.finish();
}

// The course as the recorder reads it from the file, every answer it counts.
std::string course_of(const std::filesystem::path& path) {
  // Read through the loader that the recorder uses, so the comparison covers the order and the
  // cut-off it applies and not just the rows.
  sql::Connection connection = open_for_reading(path);
  const course::Record record = load_course_record(connection);
  std::ostringstream text;
  text << (record.started ? "course " : "none ") << record.introduced << " since "
       << record.since_newest << ":";
  for (const course::Answer& answer : record.answers) {
    // The remainder keeps the text short. 1'000'000'000 ms is about eleven and a half days, so the
    // days used here still give different values.
    text << " " << answer.character << answer.passes << "@" << answer.at_ms % 1'000'000'000;
  }
  return text.str();
}

// The course after a merge is the one the combined record gives: the same sessions recorded in
// one file in the order they happened. Merged, the copied rows have ids past the history's own
// whenever they were answered; the course goes by when they were.
TEST(MergeHistory, TheCourseIsTheCombinedRecords) {
  using S = CourseSession;
  // Both lists are in the order of recording. The ids follow that order within a file, while the
  // merged file puts theirs after ours whatever the day.
  struct Case {
    const char* what;
    std::vector<S> ours;
    std::vector<S> theirs;
  };
  // 60 answers of E: the course counts its last 50 of them.
  const Case cases[] = {
      {"their older answers are older", {{2, S::first, 30}}, {{1, S::none, 30}}},
      {"our course begun again after their course",
       {{2, S::first, 30}, {4, S::again, 5}},
       {{1, S::none, 30}, {3, S::first, 30}}},
      {"their course begun again at the moment of their answers before it",
       {{2, S::first, 30}},
       {{1, S::none, 30}, {5, S::none, 4}, {5, S::again, 6}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDirectory scratch("history_merge");
    const auto ours = scratch / "ours.sqlite3";
    const auto theirs = scratch / "theirs.sqlite3";
    const auto combined = scratch / "combined.sqlite3";
    std::vector<std::pair<S, int>> all;
    // Numbers run on from ours into theirs, so no two sessions share one and each answer can be
    // traced to its session.
    for (const S& s : c.ours) all.emplace_back(s, static_cast<int>(all.size()) + 1);
    for (const auto& [s, number] : all) record_course_session(ours, s, number);
    const std::size_t their_first = all.size();
    for (const S& s : c.theirs) all.emplace_back(s, static_cast<int>(all.size()) + 1);
    for (std::size_t i = their_first; i < all.size(); ++i) {
      record_course_session(theirs, all[i].first, all[i].second);
    }
    // Only the day is compared, so sessions of the same day must keep their order: the last case
    // has two on day 5, and swapping them would put the course's new start before the earlier
    // answers.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto& a, const auto& b) { return a.first.day < b.first.day; });
    for (const auto& [s, number] : all) record_course_session(combined, s, number);

    merge(ours, theirs);
    // In the first case 60 answers meet a limit of 50, so the ten left out must be the oldest of
    // day 1, although those rows have the higher ids after the merge.
    EXPECT_EQ(course_of(ours), course_of(combined));
    const std::string once = dump(ours);
    merge(ours, theirs);
    EXPECT_EQ(dump(ours), once);
    EXPECT_EQ(course_of(ours), course_of(combined));
    // And it goes on from there: the next character comes into the latest course.
    for (const auto& file : {ours, combined}) {
      // Day 6 is later than each day in the cases, so this session is the newest in both files.
      record_course_session(file, {6, S::none, 3, 'J'}, static_cast<int>(all.size()) + 1);
    }
    EXPECT_EQ(course_of(ours), course_of(combined));
  }
}

TEST(MergeHistory, TheLaterCopyOfASessionIsKept) {
  ScratchDirectory scratch("history_merge");
  const auto live = scratch / "live.sqlite3";
  const auto early = scratch / "early.sqlite3";
  const auto late = scratch / "late.sqlite3";
  {
    FileRecorder recorder(settings_for(live, "copydrill", kWallClockMs));
    DrillLog log(recorder);
    drill_round(log, 100, 'K');
    // This round is still open when the early snapshot is taken, so the two copies differ by its
    // answer and its end.
    log.round_started(5000 * kMs, 20, 180, 2);
    log.character_started(1, 'M');
    // Brings the events so far into the file; the snapshot reads the file and not what the
    // recorder still holds.
    recorder.flush();
    snapshot(live, early);
    log.key_judged('m', 33, Judgement::good);
    log.round_ended(1, 0, 33, "EXCELLENT!");
    recorder.finish();
  }
  snapshot(live, late);
  const std::string late_rows = dump(late);
  const std::string late_report = report("copydrill", late, ReportFormat::json);
  // If both copies gave the same report, the comparison after the merge would prove nothing.
  ASSERT_NE(report("copydrill", early, ReportFormat::json), late_report);
  EXPECT_EQ(merge(early, late).updated, 1);
  EXPECT_EQ(report("copydrill", early, ReportFormat::json), late_report);
  for (const char* table : {"sessions", "rounds", "characters", "keys"}) {
    // Equal counts show that the early copy's rows were removed and not left beside the new ones.
    EXPECT_EQ(count(early, table), count(late, table)) << table;
  }
  // The other direction: the late copy has more events, so the early one must not replace it.
  EXPECT_EQ(merge(late, early).kept, 1);
  EXPECT_EQ(dump(late), late_rows);
}

TEST(MergeHistory, AFileRecordedBeforeSessionsHadUidsMergesOnce) {
  ScratchDirectory scratch("history_merge");
  const auto old_file = scratch / "old.sqlite3";
  {
    auto connection = testing::database_at_version(old_file, 1);
    connection.execute(testing::testdata("schema_v1_rows.sql"));
  }
  // Two copies of the same old file, each brought up to date on its own.
  const auto copy = scratch / "copy.sqlite3";
  // The copy is upgraded on disk by opening it, the old file in memory by the merge. Both upgrades
  // have to give a session the same uid, or it would be added a second time.
  std::filesystem::copy_file(old_file, copy);
  { open_for_recording(copy, false); }
  const MergeCounts counts = merge(copy, old_file);
  EXPECT_EQ(counts.added + counts.updated, 0);
  // Without this the test would also pass on a file with no sessions.
  EXPECT_GT(counts.kept, 0);
}

TEST(MergeHistory, RefusesWhatIsNoHistoryAndLeavesBothAlone) {
  ScratchDirectory scratch("history_merge");
  const auto ours = scratch / "ours.sqlite3";
  record_both(ours, kWallClockMs, 'K');
  const std::string before = dump(ours);

  const auto damaged = scratch / "damaged.sqlite3";
  record_both(damaged, kWallClockMs, 'Q');
  {
    std::string bytes = file_bytes(damaged);
    // The first 4096 bytes, with the SQLite header, stay as they were, so the file still presents
    // itself as a database and the damage lies further in.
    for (std::size_t i = 4096; i < bytes.size(); i += 97) bytes[i] = static_cast<char>(0xA5);
    std::ofstream(damaged, std::ios::binary | std::ios::trunc) << bytes;
  }
  const auto garbage = scratch / "garbage.sqlite3";
  std::ofstream(garbage, std::ios::binary) << std::string(8192, 'x');
  const auto foreign = scratch / "foreign.sqlite3";
  // A sound SQLite file, but with none of a history's tables.
  sql::Connection(foreign.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
      .execute("CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('x')");
  const auto newer = scratch / "newer.sqlite3";
  record_both(newer, kWallClockMs, 'Q');
  // A complete history marked one schema version past the latest known, so it has to be refused as
  // newer and not as damaged.
  sql::Connection(newer.string(), SQLITE_OPEN_READWRITE)
      .execute("PRAGMA user_version = " + std::to_string(latest_schema_version() + 1));
  const auto empty = scratch / "empty.sqlite3";
  std::ofstream(empty, std::ios::binary).flush();

  const std::vector<std::pair<std::filesystem::path, OpenProblem::Kind>> refused = {
      {damaged, OpenProblem::Kind::damaged}, {garbage, OpenProblem::Kind::damaged},
      {foreign, OpenProblem::Kind::damaged}, {newer, OpenProblem::Kind::newer},
      {empty, OpenProblem::Kind::damaged},   {scratch / "missing", OpenProblem::Kind::cannot_open},
  };
  for (const auto& [file, kind] : refused) {
    SCOPED_TRACE(file.string());
    const std::string bytes = file_bytes(file);
    try {
      merge(ours, file);
      // Reached only when the merge did not throw. An exception of another type is not caught here
      // and fails the test as well.
      ADD_FAILURE() << "merged";
    } catch (const OpenProblem& problem) {
      EXPECT_EQ(problem.kind(), kind) << problem.what();
      // The message has to name the file that was refused.
      EXPECT_NE(std::string(problem.what()).find(file.string()), std::string::npos);
    }
    // Checked after each file, so a change to either side is reported with the case that made it.
    EXPECT_EQ(dump(ours), before);
    EXPECT_EQ(file_bytes(file), bytes);
  }
}

// A table that reaches its session through a foreign key is merged with it; one that does not
// stops the merge before anything is written.
TEST(MergeHistory, EveryTableOfTheSchemaHasARule) {
  ScratchDirectory scratch("history_merge");
  const auto ours = scratch / "ours.sqlite3";
  const auto theirs = scratch / "theirs.sqlite3";
  record_both(ours, kWallClockMs, 'K');
  record_both(theirs, kWallClockMs + 1, 'Q');
  // round_notes has an id and hangs on rounds; note_marks has no id and hangs on round_notes. By
  // name they come as note_marks, round_notes, rounds, the reverse of what copying needs, so the
  // ordering has to take several passes.
  const char* kNotes =
      "CREATE TABLE round_notes (id INTEGER PRIMARY KEY, round_id INTEGER NOT NULL REFERENCES "
      "rounds (id), note TEXT); "
      "CREATE TABLE note_marks (note_id INTEGER NOT NULL REFERENCES round_notes (id), mark TEXT)";
  // Both files get the tables, since the merge takes the list from the target and selects the same
  // names from the incoming copy.
  for (const auto& file : {ours, theirs}) {
    sql::Connection connection(file.string(), SQLITE_OPEN_READWRITE);
    connection.execute(kNotes);
    connection.execute(
        "INSERT INTO round_notes (round_id, note) SELECT id, 'n' || id FROM rounds; "
        "INSERT INTO note_marks SELECT id, 'm' FROM round_notes");
  }
  merge(ours, theirs);
  // Two rounds in each file give two notes each, and each note has one mark.
  EXPECT_EQ(count(ours, "round_notes"), 4);
  EXPECT_EQ(count(ours, "note_marks"), 4);
  {
    sql::Connection connection = open_for_reading(ours);
    // The check returns a row for each reference without a parent, so an empty answer shows that
    // the shifted ids still meet.
    EXPECT_EQ(connection.text_of("PRAGMA foreign_key_check"), "");
  }

  const std::string before = dump(ours);
  // No foreign key leads from this table to a session, so the merge cannot tell whose rows it
  // holds.
  sql::Connection(ours.string(), SQLITE_OPEN_READWRITE)
      .execute("CREATE TABLE course (character TEXT PRIMARY KEY, level INTEGER)");
  const auto other = scratch / "other.sqlite3";
  record_both(other, kWallClockMs + 2, 'Z');
  EXPECT_THROW(merge(ours, other), MergeUncovered);
  // Removed again so that the dump lists the same tables as before, and a difference could only
  // come from the merge.
  sql::Connection(ours.string(), SQLITE_OPEN_READWRITE).execute("DROP TABLE course");
  EXPECT_EQ(dump(ours), before);
}

}  // namespace
}  // namespace history
