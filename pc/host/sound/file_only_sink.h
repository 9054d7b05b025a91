#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "pc/host/sound/device_sink.h"

namespace pc::host {

// For a run with sound files and no device: a thread that keeps the feed rendering, a step at
// a time, and plays nothing.
class FileOnlySink final : public DeviceSink {
 public:
  static constexpr Nanoseconds kRenderPeriod = milliseconds(100);

  explicit FileOnlySink(DeviceFeed& feed) : feed_(feed) {}
  ~FileOnlySink() override { stop(); }
  FileOnlySink(const FileOnlySink&) = delete;
  FileOnlySink& operator=(const FileOnlySink&) = delete;

  bool plays() const override { return false; }
  Nanoseconds ahead() const override { return 0; }
  void start() override;
  void stop() override;

 private:
  void render_loop();

  DeviceFeed& feed_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace pc::host
