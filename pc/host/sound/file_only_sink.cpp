/*
 * Runs a thread that calls the feed's quiet() about every 100 ms until stop() sets the flag, wakes
 * it and joins it.
 */
#include "pc/host/sound/file_only_sink.h"

#include <chrono>

namespace pc::host {

void FileOnlySink::start() {
  thread_ = std::thread([this] { render_loop(); });
}

void FileOnlySink::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void FileOnlySink::render_loop() {
  auto next = std::chrono::steady_clock::now();
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // Stepped from the last deadline, not from now, so rendering time does not add up.
    next += std::chrono::nanoseconds(kRenderPeriod);
    const auto now = std::chrono::steady_clock::now();
    if (now - next > std::chrono::milliseconds(100)) next = now;  // long stall: no burst
    wake_.wait_until(lock, next, [this] { return stopping_; });
    if (stopping_) break;
    // Unlocked while rendering, so stop() need not wait to set the flag.
    lock.unlock();
    feed_.quiet();  // renders what is ready; nothing to play
    lock.lock();
  }
}

}  // namespace pc::host
