#include "pc/testing/sink_recording.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cstdio>

namespace pc {
namespace {

// Small reads, so that stop() is quick.
constexpr std::size_t kChunk = 480;

}  // namespace

SinkRecording::SinkRecording(const std::string& server, const std::string& source) {
  const pa_sample_spec spec{PA_SAMPLE_S16NE, 48000, 1};
  pa_buffer_attr attributes{};
  attributes.maxlength = static_cast<std::uint32_t>(-1);
  attributes.fragsize = kChunk * 2;
  int error = 0;
  connection_ = pa_simple_new(server.c_str(), "recording", PA_STREAM_RECORD, source.c_str(),
                              "monitor", &spec, nullptr, &attributes, &error);
  if (connection_ == nullptr) {
    why_not_ = std::string("cannot record ") + source + ": " + pa_strerror(error);
    return;
  }
  ok_ = true;
  thread_ = std::thread([this] { record(); });
}

SinkRecording::~SinkRecording() {
  stop();
  if (connection_ != nullptr) pa_simple_free(static_cast<pa_simple*>(connection_));
}

void SinkRecording::record() {
  std::vector<std::int16_t> chunk(kChunk);
  while (!stopping_.load()) {
    int error = 0;
    if (pa_simple_read(static_cast<pa_simple*>(connection_), chunk.data(), chunk.size() * 2,
                       &error) < 0) {
      break;
    }
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(mutex_);
    samples_.insert(samples_.end(), chunk.begin(), chunk.end());
    const auto first = now - std::chrono::nanoseconds(static_cast<std::int64_t>(samples_.size()) *
                                                      1'000'000'000 / 48000);
    first_sample_time_ = std::min(first_sample_time_, first);
  }
}

std::chrono::steady_clock::time_point SinkRecording::first_sample_time() const {
  std::lock_guard lock(mutex_);
  return first_sample_time_;
}

std::vector<std::int16_t> SinkRecording::stop() {
  stopping_.store(true);
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  return samples_;
}

}  // namespace pc
