#pragma once

#include <cstdint>
#include <span>

namespace pc::audio {

// Where the rendered speaker goes: blocks in order from sample 0, without gaps (sample n is
// n / 48000 s of machine time). Sound files, the queue in front of a sound device, a page's
// audio worklet.
class SoundSink {
 public:
  virtual ~SoundSink() = default;
  virtual void write(std::int64_t first, std::span<const std::int16_t> samples) = 0;
  // A write to be heard at once (Machine::out_heard_now) came, every sample before `next`
  // written: a sink that can play sound sooner may play what follows so. Files need not.
  virtual void heard_now(std::int64_t next) { static_cast<void>(next); }
};

}  // namespace pc::audio
