/*
 * Feeds sessions to a FileRecorder, through DrillLog, TrainerLog or record() itself, and reads the
 * SQLite file back over a second connection to compare rows as text. Machine times go in with the
 * calls, while calendar times come from wall_clock_ms, which the tests share and settings_for()
 * sets back; a test that moves the clock does so after building its recorder. Rows are looked at
 * once flush() or finish() has returned. A recording that failed shows itself at finish(), as
 * NotRecorded.
 */
#include "history/file_recorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

#include "history/drill_log.h"
#include "history/schema.h"
#include "history/testing/history_fixture.h"
#include "history/trainer_log.h"
#include "tests/support/process.h"

namespace history {
namespace {

using test_support::ScratchDirectory;

// Nanoseconds in a millisecond: the logs take machine time in nanoseconds and the tables keep
// milliseconds, so 5000 * kMs is read back as started_ms 5000.
constexpr std::int64_t kMs = 1'000'000;
// 2026-12-20 09:00:00 UTC.
constexpr std::int64_t kWallClockMs = 1'797'757'200'000;

// The wall clock of the tests: where they set it.
std::atomic<std::int64_t> wall_clock_ms{kWallClockMs};

// Sets the shared clock back, so a test moves it only after this call. The lambda loads the clock
// anew each time, which lets later changes reach the started_at of rounds and settings.
FileRecorder::Settings settings_for(const std::filesystem::path& path, const std::string& program) {
  wall_clock_ms = kWallClockMs;
  return {path, false, {program, "0.1.0", kWallClockMs}, [] { return wall_clock_ms.load(); }};
}

// The rows of a query, one line each, columns separated by '|'.
std::string rows(const std::filesystem::path& path, const std::string& query) {
  // A connection apart from the recorder's sees committed rows only.
  sql::Connection connection(path.string(), SQLITE_OPEN_READONLY);
  auto statement = connection.prepare(query);
  std::string text;
  while (statement.step()) {
    for (int i = 0; i < statement.columns(); ++i) {
      if (i > 0) text += "|";
      // NULL is spelt out to keep it apart from an empty text, which leaves nothing between its
      // bars, as in "E||......-".
      text += statement.is_null(i) ? "NULL" : statement.text(i);
    }
    text += "\n";
  }
  return text;
}

// The line of what finish() throws; empty when it throws nothing.
std::string what_finish_says(FileRecorder& recorder) {
  try {
    recorder.finish();
  } catch (const NotRecorded& problem) {
    return problem.what();
  }
  return "";
}

// Two characters whose keys cover the judgements wrong, repeat, ignored, good and skip. Both
// clocks move 5000 ms, so the round reads 09:00:05.000 and 5000.
void record_a_round(DrillLog& log) {
  wall_clock_ms = kWallClockMs + 5000;
  log.round_started(5000 * kMs, 15, 135, 2);
  log.character_started(1, 'Q');
  log.key_judged('x', 12, Judgement::wrong);
  log.key_judged(256 + 67, 30, Judgement::repeat);
  // An ignored key gets a row in keys but counts neither as wrong nor as a repeat: Q ends with 1
  // and 1 from the two keys before.
  log.key_judged(256 + 59, 31, Judgement::ignored);
  log.key_judged('q', 95, Judgement::good);
  log.character_started(2, 'E');
  log.key_judged(256 + 68, 40, Judgement::skip);
  log.round_ended(1, 2, 67.5, "KEEP PRACTICING!");
}

TEST(FileRecorder, ACopydrillRoundAsItHappened) {
  ScratchDirectory scratch("history_recorder");
  const auto path = scratch / "h.sqlite3";
  FileRecorder recorder(settings_for(path, "copydrill"));
  DrillLog log(recorder);
  record_a_round(log);
  EXPECT_NO_THROW(recorder.finish());

  EXPECT_EQ(rows(path, "SELECT program, version, started_at FROM sessions"),
            "copydrill|0.1.0|2026-12-20 09:00:00.000\n");
  // SQLite turns a REAL into text with a decimal point, so the 15 given to the log shows as 15.0.
  EXPECT_EQ(rows(path,
                 "SELECT number, started_at, started_ms, speed, tempo, character_count, "
                 "good_count, bad_count, reaction_factor, rating FROM rounds"),
            "1|2026-12-20 09:00:05.000|5000|15.0|135.0|2.0|1.0|2.0|67.5|KEEP PRACTICING!\n");
  EXPECT_EQ(rows(path,
                 "SELECT number, character, first_try, wrong_count, repeats, outcome, passes "
                 "FROM characters ORDER BY id"),
            "1|Q|wrong|1|1|answered|95\n"
            "2|E|skip|0|0|skipped|40\n");
  // seq starts again at 1 for each character, and codes above 255 are kept as they are: 256 + 67
  // is stored as 323.
  EXPECT_EQ(rows(path,
                 "SELECT c.number, k.seq, k.code, k.pass, k.judgement FROM keys k "
                 "JOIN characters c ON c.id = k.character_id ORDER BY c.id, k.seq"),
            "1|1|120|12|wrong\n"
            "1|2|323|30|repeat\n"
            "1|3|315|31|ignored\n"
            "1|4|113|95|good\n"
            "2|1|324|40|skip\n");
}

TEST(FileRecorder, GrouptrainerStretchesOfTimeAndCharacters) {
  ScratchDirectory scratch("history_recorder");
  const auto path = scratch / "h.sqlite3";
  FileRecorder recorder(settings_for(path, "grouptrainer"));
  TrainerLog log(recorder);
  TrainerSetting setting{13, 18, 700, 0, false, TrainerMode::learn};
  wall_clock_ms = kWallClockMs + 1000;
  // The first setting opens a stretch named "start". A changed one closes the open stretch and
  // begins the next at the same instant: the first ends at 5000, where the second begins.
  log.setting_is(1000 * kMs, setting);
  log.character_typed(3000 * kMs, 'E');
  log.setting_is(4000 * kMs, setting);  // unchanged: no new stretch
  setting.mode = TrainerMode::practice;
  wall_clock_ms = kWallClockMs + 5000;
  log.setting_is(5000 * kMs, setting);
  log.character_sent(6500 * kMs, 'J');
  // Two fields change in one call, yet that makes one stretch, named "group". Groups count from 0
  // here and from 1 in the table, so 2 is stored as 3.
  setting.group = 2;
  setting.previous_groups = true;
  // Paused for an hour before this change: machine time went on from where it stopped.
  wall_clock_ms = kWallClockMs + 3'600'000 + 9000;
  // The two clocks part here: started_at is 3609 seconds after the start, 10:00:09, while
  // started_ms is 9000.
  log.setting_is(9000 * kMs, setting);
  log.character_sent(9800 * kMs, 'R');
  log.ended(12'000 * kMs);
  EXPECT_NO_THROW(recorder.finish());

  EXPECT_EQ(rows(path,
                 "SELECT change, started_at, started_ms, ended_ms, mode, wpm_rate, char_rate, "
                 "frequency, group_number, previous_groups FROM trainer_settings ORDER BY id"),
            "start|2026-12-20 09:00:01.000|1000|5000|learn|13|18|700|1|0\n"
            "mode|2026-12-20 09:00:05.000|5000|9000|practice|13|18|700|1|0\n"
            "group|2026-12-20 10:00:09.000|9000|12000|practice|13|18|700|3|1\n");
  EXPECT_EQ(rows(path,
                 "SELECT setting_id, at_ms, kind, character FROM trainer_characters "
                 "ORDER BY at_ms"),
            "1|3000|typed|E\n"
            "2|6500|sent|J\n"
            "3|9800|sent|R\n");
}

// Every field of a sending round: a character right at the start of a line, one read wrong
// after a word space, one the decoder did not know, and one of free sending.
TEST(FileRecorder, ASendingRoundWithEveryMarkAndSpace) {
  ScratchDirectory scratch("history_recorder");
  const auto path = scratch / "h.sqlite3";
  FileRecorder recorder(settings_for(path, "senddrill"));
  wall_clock_ms = kWallClockMs + 2000;
  recorder.record(SendRoundStarted{2000 * kMs, 18.5, 650, SendKey::iambic_b, "group 2"});
  // Four marks have three spaces between them, so the last mark's space_after_ms is NULL. The 0
  // for the space before the character is stored as NULL too.
  recorder.record(CharacterSent{
      2500 * kMs, 'Q', "Q", "--.-", {190, 185.5, 61, 200}, {66, 70, 64.25}, 0, false});
  recorder.record(
      CharacterSent{3400 * kMs, 'K', "Y", "-.--", {180, 60, 190, 195}, {70, 65, 66}, 455.5, true});
  // An empty decoded text stays an empty text in the table, unlike a target of 0, which becomes
  // NULL.
  recorder.record(CharacterSent{4200 * kMs,
                                'E',
                                "",
                                "......-",
                                {60, 60, 60, 60, 60, 60, 180},
                                {60, 60, 60, 60, 60, 60},
                                200,
                                false});
  recorder.record(SendRoundEnded{5000 * kMs, 3, 1, "KEEP PRACTICING!"});
  // This round is never ended, so its end, counts and rating stay NULL even after SessionEnded.
  // The clock was not moved either: started_at repeats 09:00:02.000 beside started_ms 6000.
  recorder.record(SendRoundStarted{6000 * kMs, 20, 700, SendKey::straight, "free"});
  recorder.record(CharacterSent{6100 * kMs, 0, "T", "-", {185}, {}, 0, false});
  recorder.record(SessionEnded{7000 * kMs});
  EXPECT_NO_THROW(recorder.finish());

  EXPECT_EQ(rows(path, "SELECT program FROM sessions"), "senddrill\n");
  EXPECT_EQ(rows(path,
                 "SELECT number, started_at, started_ms, wpm, frequency, key, material, ended_ms, "
                 "sent_count, right_count, rating FROM send_rounds ORDER BY id"),
            "1|2026-12-20 09:00:02.000|2000|18.5|650|iambic_b|group 2|5000|3|1|KEEP PRACTICING!\n"
            "2|2026-12-20 09:00:02.000|6000|20.0|700|straight|free|NULL|NULL|NULL|NULL\n");
  EXPECT_EQ(rows(path,
                 "SELECT round_id, number, at_ms, target, decoded, pattern, space_before_ms, "
                 "word_before FROM sent_characters ORDER BY id"),
            "1|1|2500|Q|Q|--.-|NULL|0\n"
            "1|2|3400|K|Y|-.--|455.5|1\n"
            "1|3|4200|E||......-|200.0|0\n"
            "2|1|6100|NULL|T|-|NULL|0\n");
  // Joins each character's marks as mark/space, with "-" for a NULL space. The inner ORDER BY
  // hands the marks to group_concat in seq order.
  EXPECT_EQ(
      rows(path,
           "SELECT character_id, group_concat(mark_ms || '/' || coalesce(space_after_ms, '-'),"
           " ' ') FROM (SELECT * FROM sent_marks ORDER BY character_id, seq) "
           "GROUP BY character_id"),
      "1|190.0/66.0 185.5/70.0 61.0/64.25 200.0/-\n"
      "2|180.0/70.0 60.0/65.0 190.0/66.0 195.0/-\n"
      "3|60.0/60.0 60.0/60.0 60.0/60.0 60.0/60.0 60.0/60.0 60.0/60.0 180.0/-\n"
      "4|185.0/-\n");
}

TEST(FileRecorder, EachAnswerIsCommittedWhileTheSessionRuns) {
  ScratchDirectory scratch("history_recorder");
  const auto path = scratch / "h.sqlite3";
  FileRecorder recorder(settings_for(path, "copydrill"));
  DrillLog log(recorder);
  log.round_started(0, 20, 180, 3);
  log.character_started(1, 'A');
  log.key_judged('b', 20, Judgement::wrong);
  recorder.flush();
  // Another reader sees it now, long before the program ends.
  EXPECT_EQ(rows(path, "SELECT first_try, outcome FROM characters"), "wrong|NULL\n");
  log.key_judged('a', 41, Judgement::good);
  recorder.flush();
  // The good key fills in the row that was there: outcome goes from NULL to answered, while
  // first_try keeps the first judgement.
  EXPECT_EQ(rows(path, "SELECT first_try, outcome, passes FROM characters"), "wrong|answered|41\n");
}

// Another program takes away a table the session writes: what came after is not recorded, and
// the line says so.
TEST(FileRecorder, ARecordingThatStopsPartWayTellsWhy) {
  ScratchDirectory scratch("history_recorder");
  const auto path = scratch / "h.sqlite3";
  FileRecorder recorder(settings_for(path, "copydrill"));
  DrillLog log(recorder);
  log.round_started(0, 20, 180, 3);
  // Gets the opening and the round done before the table goes, so that the failure falls in the
  // middle of recording; one at opening has another line.
  recorder.flush();
  sql::Connection(path.string(), SQLITE_OPEN_READWRITE).execute("DROP TABLE keys");
  log.character_started(1, 'A');
  log.key_judged('a', 41, Judgement::good);
  const std::string line = what_finish_says(recorder);
  // rfind from position 0 matches only at the very start. What follows the path is the error's own
  // text, which is not pinned here.
  EXPECT_EQ(line.rfind("history: recording stopped: " + path.string() + ": ", 0), 0u) << line;
  EXPECT_EQ(line.find('\n'), std::string::npos) << line;
}

// Two programs at once on one file, while a third holds the write lock for a while at the start:
// each waits its turn and records all of its session.
TEST(FileRecorder, TwoProgramsAtOnceBothRecordEverything) {
  ScratchDirectory scratch("history_recorder");
  const auto path = scratch / "h.sqlite3";
  testing::database_at_version(path, latest_schema_version()).execute("PRAGMA journal_mode = WAL");
  sql::Connection holder(path.string(), SQLITE_OPEN_READWRITE);
  // IMMEDIATE takes the write lock at once; a plain BEGIN takes none before its first write, and
  // the recorders would have nothing to wait for.
  holder.execute("BEGIN IMMEDIATE");

  constexpr int kCharacters = 300;
  // Runs on its own thread, as the trainer does. Both call settings_for(), which stores to the
  // shared clock, so that has to be atomic.
  auto drill = [&] {
    FileRecorder recorder(settings_for(path, "copydrill"));
    DrillLog log(recorder);
    log.round_started(0, 20, 180, kCharacters);
    for (int n = 1; n <= kCharacters; ++n) {
      log.character_started(n, 'K');
      log.key_judged('k', n, Judgement::good);
      std::this_thread::yield();
    }
    return what_finish_says(recorder);
  };
  auto trainer = [&] {
    FileRecorder recorder(settings_for(path, "grouptrainer"));
    TrainerLog log(recorder);
    log.setting_is(0, {13, 18, 700, 0, false, TrainerMode::practice});
    for (int n = 1; n <= kCharacters; ++n) {
      log.character_sent(n * kMs, 'E');
      std::this_thread::yield();
    }
    log.ended((kCharacters + 1) * kMs);
    return what_finish_says(recorder);
  };
  // Not empty to begin with, so that a thread that never sets its line cannot pass for one that
  // recorded everything.
  std::string drill_line = "not run";
  std::string trainer_line = "not run";
  std::thread first([&] { drill_line = drill(); });
  std::thread second([&] { trainer_line = trainer(); });
  // Gives both threads time to run into the lock, yet stays well under the 5000 ms of
  // kBusyTimeoutMs that a write waits.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  holder.execute("COMMIT");
  first.join();
  second.join();

  EXPECT_EQ(drill_line, "");
  EXPECT_EQ(trainer_line, "");
  EXPECT_EQ(rows(path, "SELECT program FROM sessions ORDER BY program"),
            "copydrill\ngrouptrainer\n");
  EXPECT_EQ(rows(path, "SELECT count(*), sum(outcome = 'answered') FROM characters"), "300|300\n");
  EXPECT_EQ(rows(path, "SELECT count(*) FROM keys"), "300\n");
  EXPECT_EQ(rows(path, "SELECT count(*), max(at_ms) FROM trainer_characters"), "300|300\n");
  // The trainer's end is at 300 + 1 = 301 ms, and one row shows that a setting given once makes
  // one stretch.
  EXPECT_EQ(rows(path, "SELECT ended_ms FROM trainer_settings"), "301\n");
}

TEST(FileRecorder, AFileItMustNotWriteGivesOneLineAndIsLeftAlone) {
  ScratchDirectory scratch("history_recorder");
  const auto path = scratch / "notes.sqlite3";
  const std::string notes = "my notes, not a database\n";
  { std::ofstream(path, std::ios::binary) << notes; }
  // Neither the constructor nor the log calls throw over a file that cannot be used; the reason
  // waits for finish().
  FileRecorder recorder(settings_for(path, "copydrill"));
  DrillLog log(recorder);
  record_a_round(log);
  EXPECT_EQ(what_finish_says(recorder), "history not recorded: " + path.string() +
                                            " is damaged or not a history database; left as it is");
  EXPECT_EQ(what_finish_says(recorder), "");  // told once
  {
    // Never finished: its destructor keeps quiet.
    FileRecorder unfinished(settings_for(path, "copydrill"));
    DrillLog unfinished_log(unfinished);
    record_a_round(unfinished_log);
  }
  EXPECT_EQ(test_support::read_file(path), notes);
}

}  // namespace
}  // namespace history
