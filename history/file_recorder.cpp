#include "history/file_recorder.h"

#include <chrono>
#include <optional>
#include <utility>

#include "history/history_file.h"
#include "history/history_writer.h"

namespace history {

std::int64_t FileRecorder::system_clock_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

FileRecorder::FileRecorder(Settings settings)
    : wall_clock_(settings.wall_clock),
      thread_([this, settings = std::move(settings)] { run(settings); }) {}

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
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return queue_.empty() && !writing_; });
}

void FileRecorder::finish() {
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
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

void FileRecorder::run(const Settings& settings) {
  std::optional<sql::Connection> connection;
  std::optional<HistoryWriter> writer;
  try {
    connection.emplace(open_for_recording(settings.path, settings.create_directories));
    writer.emplace(*connection, settings.session);
  } catch (const OpenProblem& problem) {
    stop(std::string("history not recorded: ") + problem.what());
  } catch (const sql::Error& error) {
    stop("history not recorded: " + recording_stopped_line(settings.path, error));
  }
  write_until_finished(writer ? &*writer : nullptr, settings.path);
  writer.reset();
  connection.reset();
  std::lock_guard lock(mutex_);
  writing_ = false;
  idle_.notify_all();
}

// Takes what is queued as it comes, until finish(); with no writer, only empties the queue.
void FileRecorder::write_until_finished(HistoryWriter* writer, const std::filesystem::path& path) {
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
    if (writer != nullptr && !stopped_) {
      try {
        writer->write(batch);
      } catch (const sql::Error& error) {
        stop("history: " + recording_stopped_line(path, error));
      }
    }
    batch.clear();
  }
}

}  // namespace history
