#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "history/course_source.h"
#include "history/events.h"
#include "history/history_file.h"
#include "history/history_writer.h"
#include "history/recorder.h"
#include "history/sqlite.h"

namespace history {

// What a session's recording did not keep: what() is one line saying what was not recorded and
// why ("history not recorded: ...", or "history: ..." when recording stopped part way).
class NotRecorded : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Records one session in the history file, off the caller's timing: events go into a queue,
// and the writer opens the file and commits them as they come. The writer is a thread of the
// recorder's own, or (in a page, which has one thread) the caller's write_queued() when the
// program yields. A file that cannot be recorded in is left alone; the program runs on and
// finish() throws NotRecorded. The course's record is read when it is asked for, before anything
// of the session is written: by the recorder's thread, or at once by a caller-written one.
class FileRecorder final : public Recorder, public CourseSource {
 public:
  enum class Writer { own_thread, caller };
  // Where the course's clock starts: at the session's start on the wall clock, or where the
  // record ends (the time of its last answer), so that a run on the simulator goes the same
  // way from the same file whenever it runs.
  enum class CourseClock { wall_clock, record_end };
  struct Settings {
    std::filesystem::path path;
    bool create_directories = false;  // for the default place, whose directory may be new
    SessionStarted session;
    // Unix time in milliseconds, read as each event is recorded.
    std::function<std::int64_t()> wall_clock = system_clock_ms;
    CourseClock course_clock = CourseClock::wall_clock;
    Writer writer = Writer::own_thread;
    Journal journal = Journal::wal;
  };

  static std::int64_t system_clock_ms();

  explicit FileRecorder(Settings settings);
  ~FileRecorder() override;  // finishes, keeping quiet about what was not recorded
  FileRecorder(const FileRecorder&) = delete;
  FileRecorder& operator=(const FileRecorder&) = delete;

  // Never waits for the file: at most a short lock to append to the queue.
  void record(Event event) override;

  // Waits until everything recorded so far has been written (or recording has stopped).
  void flush();

  // Writer::caller: opens the file the first time and commits what is queued, at once. True
  // when something was committed.
  bool write_queued();

  // Asks for the course's record; a caller-written recorder reads it here, at once, since no
  // thread of its own would.
  void request() override;
  // Throws CourseUnavailable with the reason when the history could not be opened or read.
  CourseRecord record() override;
  // Why the course asked for could not be had; empty when it was, or was never asked for.
  std::string course_problem();

  // Writes what is still queued and closes the file. Throws NotRecorded when not everything
  // was recorded; later finishes do nothing more.
  void finish();

 private:
  void run();
  void open();
  void write(std::vector<StampedEvent>& batch);
  void close();
  void write_until_finished();
  void load_course();
  void stop(std::string line);

  Settings settings_;
  // The writer's own (its thread's, or the caller's in write_queued()).
  std::optional<sql::Connection> connection_;
  std::optional<HistoryWriter> writer_;
  bool opened_ = false;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::function<std::int64_t()> wall_clock_;
  std::vector<StampedEvent> queue_;
  bool writing_ = false;
  bool finishing_ = false;
  std::atomic<bool> stopped_{false};
  std::string problem_;
  std::string open_problem_;  // why the file could not be opened, for the course
  // The course's record: asked for, then read (or its reading failed, with the reason).
  enum class Course { none, asked, read, failed };
  Course course_ = Course::none;
  CourseRecord course_record_;
  std::string course_problem_;
  std::condition_variable course_read_;
  std::thread thread_;
};

}  // namespace history
