/*
 * Samples gather in one vector under the mutex, and the thread swaps them out by the batch to
 * write them with the lock released.
 */
#include "pc/host/sound/sound_file_thread.h"

namespace pc::host {

SoundFileThread::SoundFileThread(audio::SoundSink& files) : files_(files) {
  held_.reserve(2 * kBatch);
  thread_ = std::thread([this] { run(); });
}

SoundFileThread::~SoundFileThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

void SoundFileThread::write(std::int64_t first, std::span<const std::int16_t> samples) {
  bool full = false;
  {
    std::lock_guard lock(mutex_);
    // Blocks follow without gaps, so the first position places the whole batch.
    if (held_.empty()) held_first_ = first;
    held_.insert(held_.end(), samples.begin(), samples.end());
    full = held_.size() >= kBatch;
  }
  if (full) wake_.notify_one();
}

void SoundFileThread::run() {
  std::vector<std::int16_t> writing;
  writing.reserve(2 * kBatch);
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return stopping_ || held_.size() >= kBatch; });
    // Testing held_ rather than stopping_ gives a last short batch its pass first.
    if (held_.empty()) return;  // stopping, everything written
    // The swap leaves held_ the emptied buffer, its capacity kept.
    writing.swap(held_);
    const std::int64_t first = held_first_;
    lock.unlock();
    files_.write(first, writing);
    writing.clear();
    lock.lock();
  }
}

}  // namespace pc::host
