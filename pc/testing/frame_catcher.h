#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

#include "pc/front_end.h"

namespace pc {

// Watches a front end's frames for tests and benchmarks: how many, how long they took, and the
// frames themselves, with their pictures read back when asked for.
class FrameCatcher : public FrameObserver {
 public:
  explicit FrameCatcher(bool pictures = true) : pictures_(pictures) {}

  void frame_shown(const ShownFrame& frame) override {
    {
      std::lock_guard lock(mutex_);
      ++frames_;
      drawing_time_ += frame.took;
      longest_ = std::max(longest_, frame.took);
      if (pictures_) last_ = frame;
    }
    shown_.notify_all();
  }
  bool wants_picture() const override { return pictures_; }

  // The first frame, from the last one shown on, that `wanted` takes; none within `timeout`.
  std::optional<ShownFrame> wait_for(const std::function<bool(const ShownFrame&)>& wanted,
                                     std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::unique_lock lock(mutex_);
    std::uint64_t seen = 0;
    for (;;) {
      if (frames_ != seen && last_ && wanted(*last_)) return last_;
      seen = frames_;
      if (!shown_.wait_until(lock, deadline, [&] { return frames_ != seen; })) return std::nullopt;
    }
  }
  // A frame drawn after this call.
  std::optional<ShownFrame> next(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    const std::uint64_t after = frames_;
    if (!shown_.wait_for(lock, timeout, [&] { return frames_ > after; })) return std::nullopt;
    return last_;
  }

  std::uint64_t frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
  }
  Nanoseconds drawing_time() const {
    std::lock_guard lock(mutex_);
    return drawing_time_;
  }
  Nanoseconds longest_frame() const {
    std::lock_guard lock(mutex_);
    return longest_;
  }

 private:
  const bool pictures_;
  mutable std::mutex mutex_;
  std::condition_variable shown_;
  std::uint64_t frames_ = 0;
  Nanoseconds drawing_time_ = 0;
  Nanoseconds longest_ = 0;
  std::optional<ShownFrame> last_;
};

}  // namespace pc
