/*
 * Records a PulseAudio source on a thread of its own and estimates when a given sample was played.
 * record() appends each chunk under the mutex, with the running sample count and the time its read
 * returned; time_of() searches those pairs. stop() sets a flag the thread looks at between reads,
 * joins it and returns a copy of the samples.
 */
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
  // The thread reads from the connection, so it must be joined before the connection is freed.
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
    reads_.emplace_back(samples_.size(), now);
  }
}

std::chrono::steady_clock::time_point SinkRecording::time_of(std::size_t n) const {
  std::lock_guard lock(mutex_);
  // Finds the first read whose total exceeds n, the one that holds sample n: with totals 480 and
  // 960, n = 480 is in the second. The totals only grow, as the search requires.
  auto read = std::lower_bound(reads_.begin(), reads_.end(), n,
                               [](const auto& r, std::size_t v) { return r.first <= v; });
  auto best = std::chrono::steady_clock::time_point::max();
  for (int i = 0; i < 25 && read != reads_.end(); ++i, ++read) {
    // Sample 480 in a read ending at 960 came 480 samples, or 10 ms, before that read's end. A
    // late read only makes the estimate later, so the earliest of up to 25 is kept; a sample not
    // yet recorded gives time_point::max().
    const auto held = static_cast<std::int64_t>(read->first - n) * 1'000'000'000 / 48000;
    best = std::min(best, read->second - std::chrono::nanoseconds(held));
  }
  return best;
}

std::vector<std::int16_t> SinkRecording::stop() {
  stopping_.store(true);
  // A second call finds no thread to join and returns the same samples, so the destructor may call
  // this again.
  if (thread_.joinable()) thread_.join();
  std::lock_guard lock(mutex_);
  return samples_;
}

}  // namespace pc
