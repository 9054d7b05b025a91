#pragma once

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "history/course_source.h"
#include "history/events.h"
#include "history/recorder.h"
#include "history/sqlite.h"

namespace history {

class HistoryWriter;

// What a session's recording did not keep: what() is one line saying what was not recorded and
// why ("history not recorded: ...", or "history: ..." when recording stopped part way).
class NotRecorded : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Records one session in the history file, off the caller's timing: events go into a queue and
// a thread of its own opens the file and commits them as they come. A file that cannot be
// recorded in is left alone; the program runs on and finish() throws NotRecorded. The same
// thread reads the course's record when it is asked for, before it writes anything of the
// session.
class FileRecorder final : public Recorder, public CourseSource {
 public:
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

  void request() override;
  // Throws CourseUnavailable with the reason when the history could not be opened or read.
  CourseRecord record() override;
  // Why the course asked for could not be had; empty when it was, or was never asked for.
  std::string course_problem();

  // Writes what is still queued and closes the file. Throws NotRecorded when not everything
  // was recorded; later finishes do nothing more.
  void finish();

 private:
  void run(const Settings& settings);
  void write_until_finished(HistoryWriter* writer, sql::Connection* connection,
                            const Settings& settings);
  void load_course(sql::Connection* connection, const Settings& settings);
  void stop(std::string line);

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
