#include "history/file_recorder.h"

#include <chrono>
#include <utility>

#include "history/history_file.h"

namespace history {

std::int64_t FileRecorder::system_clock_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

FileRecorder::FileRecorder(Settings settings)
    : settings_(std::move(settings)), wall_clock_(settings_.wall_clock) {
  if (settings_.writer == Writer::own_thread) thread_ = std::thread([this] { run(); });
}

FileRecorder::~FileRecorder() {
  try {
    finish();
  } catch (const NotRecorded&) {
    // Whoever wanted to tell it has called finish().
  }
}

void FileRecorder::record(Event event) {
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

void FileRecorder::finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  if (settings_.writer == Writer::caller && (!opened_ || writer_)) {
    write_queued();
    close();
  }
  std::string problem;
  {
    std::lock_guard lock(mutex_);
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
  opened_ = true;
  try {
    connection_.emplace(
        open_for_recording(settings_.path, settings_.create_directories, settings_.journal));
    writer_.emplace(*connection_, settings_.session);
  } catch (const OpenProblem& problem) {
    stop(std::string("history not recorded: ") + problem.what());
  } catch (const sql::Error& error) {
    stop("history not recorded: " + recording_stopped_line(settings_.path, error));
  }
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

// Takes what is queued as it comes, until finish(); with no writer, only empties the queue.
void FileRecorder::write_until_finished() {
  std::vector<StampedEvent> batch;
  for (;;) {
    {
      std::unique_lock lock(mutex_);
      writing_ = false;
      idle_.notify_all();
      wake_.wait(lock, [this] { return !queue_.empty() || finishing_; });
      if (queue_.empty()) break;
      batch.swap(queue_);
      writing_ = true;
    }
    if (writer_ && !stopped_) write(batch);
    batch.clear();
  }
}

}  // namespace history
