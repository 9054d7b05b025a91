// The course's record as the recorder reads it from a real history file: what the course
// recorded, the answers it counts and their times, an old history, a damaged one.
#include "history/course_loader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "history/course/course_characters.h"
#include "history/drill_log.h"
#include "history/file_recorder.h"
#include "history/schema.h"
#include "history/testing/history_fixture.h"
#include "tests/support/process.h"

namespace history {
namespace {

using test_support::ScratchDirectory;

constexpr std::int64_t kMs = 1'000'000;
constexpr std::int64_t kWallClockMs = 1'797'757'200'000;  // 2026-12-20 09:00:00 UTC

// The clock is shared by pointer: a test moves time on by changing its variable, and the next
// event is stamped with the new value, while the session's own start is copied here, once. The
// variable must outlive the recorder.
FileRecorder::Settings settings_for(
    const std::filesystem::path& path, std::int64_t* clock,
    FileRecorder::CourseClock course_clock = FileRecorder::CourseClock::wall_clock) {
  return {path, false, {"copydrill", "0.1.0", *clock}, [clock] { return *clock; }, course_clock};
}

// One character answered: `keys` judged in order, each `gap` passes after the one before.
void answer(DrillLog& log, int number, char character,
            std::initializer_list<std::pair<int, Judgement>> keys, bool shown = false) {
  log.character_started(number, character, shown);
  // The first key falls on pass 40 and the second on 80, so an answer of two keys reads back with
  // 80 passes.
  std::int64_t pass = 0;
  for (const auto& [code, judgement] : keys) log.key_judged(code, pass += 40, judgement);
}

// Asks before it records any event, so the record holds what earlier sessions left. record() waits
// until the recorder's thread has read it; finish() then joins that thread, and would throw if the
// file could not be recorded in.
course::Record read_back(
    const std::filesystem::path& path, std::int64_t* clock,
    FileRecorder::CourseClock course_clock = FileRecorder::CourseClock::wall_clock,
    std::int64_t* clock_at_start = nullptr) {
  FileRecorder recorder(settings_for(path, clock, course_clock));
  recorder.request();
  const CourseRecord record = recorder.record();
  if (clock_at_start != nullptr) *clock_at_start = record.clock_at_start_ms;
  recorder.finish();
  return record.record;
}

std::string characters_of(const course::Record& record) {
  std::string text;
  for (const course::Answer& a : record.answers) text += a.character;
  return text;
}

TEST(CourseRecord, WhatTheCourseRecordedIsReadBack) {
  ScratchDirectory scratch("course_record");
  const auto path = scratch / "h.sqlite3";
  std::int64_t clock = kWallClockMs;
  {
    FileRecorder recorder(settings_for(path, &clock));
    DrillLog log(recorder);
    // A session without the course first: its answers count once the course begins.
    log.round_started(0, 20, 180, 1);
    answer(log, 1, 'E', {{'e', Judgement::good}});
    log.round_ended(1, 0, 40, "EXCELLENT!");
    clock += 1000;
    // With true the start takes in the answers so far: the E of a second earlier stays in the
    // record, as its first answer.
    log.course_started(".E", true);
    log.round_started(1000 * kMs, 20, 180, 6);
    answer(log, 1, '.', {{'.', Judgement::good}}, true);  // shown: not counted
    // Wrong first, then good: the first try stays wrong, and the wrong key tells what the
    // character was taken for.
    answer(log, 2, '.', {{'h', Judgement::wrong}, {'.', Judgement::good}});
    clock += 2000;
    answer(log, 3, 'E', {{256 + 67, Judgement::repeat}, {'E', Judgement::good}});
    log.round_ended(2, 1, 50, "VERY GOOD!");
    clock += 1000;
    // J comes in at +4000 ms and both answers below carry that same time, so only their row ids,
    // past the one noted with the introduction, put them after it: since_newest is 2.
    log.character_introduced('J');
    log.round_started(4000 * kMs, 20, 180, 2);
    answer(log, 1, 'J', {{13, Judgement::wrong}, {256 + 68, Judgement::skip}});
    answer(log, 2, 'E', {{'i', Judgement::wrong}, {'e', Judgement::good}});
    log.round_ended(1, 2, 60, "KEEP PRACTICING!");
    recorder.finish();
  }
  const course::Record record = read_back(path, &clock);
  EXPECT_TRUE(record.started);
  EXPECT_EQ(record.introduced, ".EJ");
  EXPECT_EQ(characters_of(record), "E.EJE");
  EXPECT_EQ(record.since_newest, 2u);
  const course::Answer& confused = record.answers[1];
  EXPECT_EQ(confused.first_try, course::FirstTry::wrong);
  EXPECT_EQ(confused.taken_for, 'H');  // 'h' stands for H
  EXPECT_EQ(confused.passes, 80);
  EXPECT_EQ(confused.tempo, 180);
  EXPECT_EQ(confused.at_ms, kWallClockMs + 1000);
  EXPECT_EQ(record.answers[2].repeats, 1);
  EXPECT_EQ(record.answers[2].at_ms, kWallClockMs + 3000);
  EXPECT_EQ(record.answers[3].first_try, course::FirstTry::wrong);
  EXPECT_EQ(record.answers[3].taken_for, 0);  // Enter stands for no character
  EXPECT_EQ(record.answers[4].taken_for, 'I');

  // Begun again: nothing before counts, and the course is its first two again.
  {
    // The clock has not moved since the last answers, so they share the new start's millisecond
    // and it is their ids that leave them out.
    FileRecorder recorder(settings_for(path, &clock));
    DrillLog log(recorder);
    log.course_started(".E", false);
    recorder.finish();
  }
  const course::Record again = read_back(path, &clock);
  EXPECT_EQ(again.introduced, ".E");
  EXPECT_TRUE(again.answers.empty());
}

TEST(CourseRecord, AnOldHistoryCountsWithTimesFromItsRounds) {
  ScratchDirectory scratch("course_record");
  const auto path = scratch / "h.sqlite3";
  {
    auto old = testing::database_at_version(path, 2);
    old.execute(testing::testdata("schema_v2_rows.sql"));
  }
  std::int64_t clock = kWallClockMs;
  std::int64_t clock_at_start = 0;
  const course::Record record =
      read_back(path, &clock, FileRecorder::CourseClock::record_end, &clock_at_start);
  // No course start is on record, so the mark's id stays 0 and the loader lets answers through
  // whatever their time.
  EXPECT_FALSE(record.started);
  EXPECT_EQ(characters_of(record), "AB");
  // The round began at 10:00:05; A took 80 passes, B 221 after it.
  constexpr std::int64_t kRoundStart = 1'796'119'205'000;  // 2026-12-01 10:00:05 UTC
  // An answer without a time of its own gets 10 ms for each pass of its round up to and including
  // it: A 80 * 10 = 800, B (80 + 221) * 10 = 3010.
  EXPECT_EQ(record.answers[0].at_ms, kRoundStart + 800);
  EXPECT_EQ(record.answers[1].at_ms, kRoundStart + 3010);
  EXPECT_EQ(record.answers[1].taken_for, 'D');  // its wrong key was 'D'
  // Run on the simulator, the course's clock goes on from the record's end.
  EXPECT_EQ(clock_at_start, kRoundStart + 3010);
}

TEST(CourseRecord, EachCharacterGivesItsLastAnswersOnly) {
  ScratchDirectory scratch("course_record");
  const auto path = scratch / "h.sqlite3";
  std::int64_t clock = kWallClockMs;
  {
    FileRecorder recorder(settings_for(path, &clock));
    DrillLog log(recorder);
    log.round_started(0, 20, 180, 200);
    // E is answered kWindow + 10 times and T the remaining kWindow - 10, so the ten oldest E drop
    // out and each T stays. Were the window 50, 60 E would be cut to 50 and 40 T kept.
    for (int i = 1; i <= 2 * course::kWindow; ++i) {
      // The clock stands still, so the answers share one millisecond and their ids alone keep the
      // E before the T. Judgements are recorded as told: 'T' passes as good for an E too.
      answer(log, i, i <= course::kWindow + 10 ? 'E' : 'T',
             {{'x', Judgement::wrong}, {'T', Judgement::good}});
    }
    recorder.finish();
  }
  const course::Record record = read_back(path, &clock);
  EXPECT_EQ(characters_of(record),
            std::string(course::kWindow, 'E') + std::string(course::kWindow - 10, 'T'));
}

TEST(CourseRecord, AHistoryThatCannotBeReadSaysWhy) {
  ScratchDirectory scratch("course_record");
  const auto path = scratch / "notes.sqlite3";
  { std::ofstream(path, std::ios::binary) << "my notes, not a database\n"; }
  std::int64_t clock = kWallClockMs;
  FileRecorder recorder(settings_for(path, &clock));
  recorder.request();
  try {
    recorder.record();
    ADD_FAILURE() << "read a file that is no history";
  } catch (const CourseUnavailable& problem) {
    // The course gets the bare reason; the line finish() throws puts "history not recorded: "
    // before it.
    EXPECT_EQ(std::string(problem.what()),
              path.string() + " is damaged or not a history database; left as it is");
  }
  EXPECT_EQ(recorder.course_problem(),
            path.string() + " is damaged or not a history database; left as it is");
  // Telling the course does not use up the recording's own problem, so finish() still throws.
  EXPECT_THROW(recorder.finish(), NotRecorded);
}

// In a page, which has one thread, the caller writes the recorder: the record is read at once
// when it is asked for, before the session writes anything, and so is why it cannot be.
TEST(CourseRecord, ACallerWrittenRecorderReadsItAtOnce) {
  ScratchDirectory scratch("course_record");
  const auto path = scratch / "h.sqlite3";
  const auto notes = scratch / "notes.sqlite3";
  { std::ofstream(notes, std::ios::binary) << "my notes, not a database\n"; }
  std::int64_t clock = kWallClockMs;
  {
    FileRecorder recorder(settings_for(path, &clock));
    DrillLog log(recorder);
    log.course_started(".E", true);
    log.round_started(0, 20, 180, 1);
    answer(log, 1, 'E', {{'e', Judgement::good}});
    log.round_ended(1, 0, 40, "EXCELLENT!");
    recorder.finish();
  }
  const course::Record threaded = read_back(path, &clock);
  for (const auto& file : {path, notes}) {
    SCOPED_TRACE(file.string());
    auto settings = settings_for(file, &clock);
    settings.writer = FileRecorder::Writer::caller;
    FileRecorder recorder(settings);
    DrillLog log(recorder);
    // Opens the file and reads the record before it returns. For the notes the open fails and
    // stops the recording, so the round below is dropped instead of queued.
    recorder.request();
    log.round_started(0, 20, 180, 1);
    if (file == path) {
      const course::Record read = recorder.record().record;
      EXPECT_EQ(read.introduced, threaded.introduced);
      EXPECT_EQ(characters_of(read), characters_of(threaded));
      EXPECT_EQ(characters_of(read), "E");
      // The round's start was still in the queue, so there is something to commit.
      EXPECT_TRUE(recorder.write_queued());
      EXPECT_NO_THROW(recorder.finish());
    } else {
      EXPECT_THROW(recorder.record(), CourseUnavailable);
      EXPECT_NE(recorder.course_problem().find("not a history database"), std::string::npos);
      EXPECT_THROW(recorder.finish(), NotRecorded);
    }
  }
}

}  // namespace
}  // namespace history
