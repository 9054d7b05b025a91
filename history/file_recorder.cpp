/*
 * Stamps events on the caller's side, queues them, and lets one writer drain the queue into the
 * file: the thread in run(), or the caller through write_queued(), flush(), request() and
 * finish(). The mutex guards the queue and the course's state, while the connection and the
 * history writer are used without it and so belong to the writer alone. request() marks the course
 * as asked, load_course() settles it as read or failed, and record() waits for that. A failure
 * goes through stop(), whose line finish() throws.
 */
#include "history/file_recorder.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "history/course_loader.h"
#include "history/history_file.h"

namespace history {

std::int64_t FileRecorder::system_clock_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

FileRecorder::FileRecorder(Settings settings)
    : settings_(std::move(settings)), wall_clock_(settings_.wall_clock) {
  // Started in the body, when the members run() uses have all been constructed.
  if (settings_.writer == Writer::own_thread) thread_ = std::thread([this] { run(); });
}

// An exception leaving a destructor would end the program, and so would destroying a thread still
// joinable; finish() joins it.
FileRecorder::~FileRecorder() {
  try {
    finish();
  } catch (const NotRecorded&) {
    // Whoever wanted to tell it has called finish().
  }
}

void FileRecorder::record(Event event) {
  // Relaxed is enough: an event that slips past a stop is thrown away by the writer.
  if (stopped_.load(std::memory_order_relaxed)) return;
  const std::int64_t now = wall_clock_();
  {
    std::lock_guard lock(mutex_);
    if (finishing_) return;
    queue_.push_back({now, std::move(event)});
  }
  wake_.notify_one();
}

void FileRecorder::flush() {
  if (settings_.writer == Writer::caller) {
    write_queued();
    return;
  }
  std::unique_lock lock(mutex_);
  // An empty queue is not enough: the writer takes the whole batch out before writing it, and
  // writing_ covers that time.
  idle_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

bool FileRecorder::write_queued() {
  if (!opened_) open();
  std::vector<StampedEvent> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
  }
  if (batch.empty() || !writer_ || stopped_) return false;
  write(batch);
  return !stopped_;
}

void FileRecorder::request() {
  {
    std::lock_guard lock(mutex_);
    if (course_ != Course::none) return;
    course_ = Course::asked;
    // Without this, record() would wait for an answer that never comes.
    if (finishing_) {  // no writer left to read it
      course_ = Course::failed;
      course_problem_ = "the history is closed";
    }
  }
  if (settings_.writer == Writer::caller) {
    if (course_ != Course::asked) return;
    if (!opened_) open();
    load_course();
    return;
  }
  wake_.notify_one();
}

CourseRecord FileRecorder::record() {
  std::unique_lock lock(mutex_);
  if (course_ == Course::none) throw CourseUnavailable("the course's record was not asked for");
  course_read_.wait(lock, [this] { return course_ == Course::read || course_ == Course::failed; });
  if (course_ == Course::failed) throw CourseUnavailable(course_problem_);
  return course_record_;
}

std::string FileRecorder::course_problem() {
  std::lock_guard lock(mutex_);
  return course_ == Course::failed ? course_problem_ : std::string();
}

void FileRecorder::finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  // Opens a file not opened yet, but skips one whose open failed or that an earlier finish closed:
  // opened_ stays true and writer_ is empty.
  if (settings_.writer == Writer::caller && (!opened_ || writer_)) {
    write_queued();
    close();
  }
  std::string problem;
  {
    std::lock_guard lock(mutex_);
    // Taken out, so that a later finish() does not throw it again.
    problem.swap(problem_);
  }
  if (!problem.empty()) throw NotRecorded(problem);
}

void FileRecorder::stop(std::string line) {
  std::lock_guard lock(mutex_);
  problem_ = std::move(line);
  stopped_ = true;
  queue_.clear();
}

void FileRecorder::open() {
  // Set before trying, so that a failed open is not repeated.
  opened_ = true;
  try {
    connection_.emplace(
        open_for_recording(settings_.path, settings_.create_directories, settings_.journal));
    writer_.emplace(*connection_, settings_.session);
  } catch (const OpenProblem& problem) {
    open_problem_ = problem.what();
    stop(std::string("history not recorded: ") + problem.what());
  } catch (const sql::Error& error) {
    open_problem_ = recording_stopped_line(settings_.path, error);
    stop("history not recorded: " + open_problem_);
  }
  // The connection may be open although the writer failed; closing it makes load_course() give the
  // reason instead of reading.
  if (stopped_) close();
}

void FileRecorder::write(std::vector<StampedEvent>& batch) {
  try {
    writer_->write(batch);
  } catch (const sql::Error& error) {
    stop("history: " + recording_stopped_line(settings_.path, error));
  }
}

void FileRecorder::close() {
  writer_.reset();
  connection_.reset();
}

void FileRecorder::run() {
  open();
  write_until_finished();
  close();
  std::lock_guard lock(mutex_);
  writing_ = false;
  idle_.notify_all();
}

// Reads the course's record, before anything of the session is written; without a connection,
// tells why there is none.
void FileRecorder::load_course() {
  CourseRecord loaded;
  std::string problem;
  if (!connection_) {
    problem = open_problem_;
  } else {
    try {
      loaded.record = load_course_record(*connection_);
      loaded.clock_at_start_ms = settings_.session.wall_clock_ms;
      if (settings_.course_clock == CourseClock::record_end) {
        loaded.clock_at_start_ms = 0;
        // The largest time, not the last answer's: the loader puts answers without their own time
        // first, whatever it is. With no answers the clock starts at 0.
        for (const course::Answer& answer : loaded.record.answers) {
          loaded.clock_at_start_ms = std::max(loaded.clock_at_start_ms, answer.at_ms);
        }
      }
    } catch (const sql::Error& error) {
      problem = "cannot read " + settings_.path.string() + ": " + error.what();
    }
  }
  std::lock_guard lock(mutex_);
  if (problem.empty()) {
    course_record_ = std::move(loaded);
    course_ = Course::read;
  } else {
    course_problem_ = std::move(problem);
    course_ = Course::failed;
  }
  course_read_.notify_all();
}

// Takes what is queued as it comes, until finish(); with no writer, only empties the queue. The
// course's record is read first when it is asked for.
void FileRecorder::write_until_finished() {
  std::vector<StampedEvent> batch;
  for (;;) {
    bool course_asked = false;
    {
      std::unique_lock lock(mutex_);
      writing_ = false;
      idle_.notify_all();
      wake_.wait(lock,
                 [this] { return !queue_.empty() || finishing_ || course_ == Course::asked; });
      course_asked = course_ == Course::asked;
      if (!course_asked && queue_.empty()) break;
      // Events stay queued while the course is asked for, so the record is read before they are
      // written. The loop ends only when neither is left, so finish() loses nothing queued.
      if (!course_asked) {
        batch.swap(queue_);
        writing_ = true;
      }
    }
    if (course_asked) {
      load_course();
      continue;
    }
    if (writer_ && !stopped_) write(batch);
    // The next swap makes this vector the queue, so events left in it would be written twice.
    batch.clear();
  }
}

}  // namespace history
