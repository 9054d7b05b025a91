#pragma once

#include <cstdint>
#include <string>

#include "pc/host/sound/device_sink.h"

namespace pc::host {

// The speaker on any device SDL2 opens: its audio callback asks the feed for the block the
// device wants. `driver` names SDL's audio driver; empty for SDL's own choice
// ($SDL_AUDIODRIVER). Where none opens, audio goes down completely, as if it had never started.
class SdlSink final : public DeviceSink {
 public:
  // The device's buffer, and the block the callback renders and fills (10.7 ms each): chosen
  // for the latency, not smaller, since every block costs the device and the sound server a
  // wake-up. A key's first sample leaves for the device 12 to 23 ms after its stamp.
  static constexpr int kDeviceBufferSamples = 512;

  SdlSink(DeviceFeed& feed, const std::string& driver);
  ~SdlSink() override;
  SdlSink(const SdlSink&) = delete;
  SdlSink& operator=(const SdlSink&) = delete;

  bool plays() const override { return true; }
  // The block being filled and the device's buffer playing before it.
  Nanoseconds ahead() const override;
  void start() override;
  void stop() override;
  void abandon() override;

 private:
  static void callback(void* self, std::uint8_t* stream, int bytes);

  DeviceFeed& feed_;
  std::uint32_t device_ = 0;  // SDL_AudioDeviceID
  bool abandoned_ = false;
};

}  // namespace pc::host
