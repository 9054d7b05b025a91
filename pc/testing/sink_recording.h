#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pc {

// Records what a PulseAudio source hears (a sink's monitor: what the sink plays), mono at
// 48 kHz, on a thread of its own from construction to stop().
class SinkRecording {
 public:
  SinkRecording(const std::string& server, const std::string& source);
  ~SinkRecording();
  SinkRecording(const SinkRecording&) = delete;
  SinkRecording& operator=(const SinkRecording&) = delete;

  bool ok() const { return ok_; }
  const std::string& why_not() const { return why_not_; }
  // Ends the recording; returns every sample recorded.
  std::vector<std::int16_t> stop();
  // When sample `n` of the recording was played, by the steady clock: from the reads that came
  // soon after it, their times less what they held since it (a read that woke late only says
  // later, so the earliest), which holds across samples the server dropped.
  std::chrono::steady_clock::time_point time_of(std::size_t n) const;

 private:
  void record();

  void* connection_ = nullptr;  // pa_simple
  bool ok_ = false;
  std::string why_not_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::vector<std::int16_t> samples_;
  // Each read: the samples recorded by its end, and when it ended.
  std::vector<std::pair<std::size_t, std::chrono::steady_clock::time_point>> reads_;
  std::thread thread_;
};

}  // namespace pc
