#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "pc/audio/speaker_sound.h"
#include "pc/machine_time.h"

namespace pc::page {

// The speaker for a page's audio worklet: renders the stamped port writes as every rendering
// of them does (sample n at n / 48000 s of machine time) and hands each block on from sample 0,
// in order and without gaps.
class WebSound : public PortListener {
 public:
  // Called with the index of the block's first sample and the samples.
  using Sink = std::function<void(std::int64_t first, std::span<const std::int16_t> samples)>;

  WebSound(const audio::SoundSettings& settings, Sink sink);

  void on_port_write(const PortEvent& event) override;

  // Renders what can no longer change: every write to come is stamped at `earliest_stamp` or
  // later.
  void render_settled(Nanoseconds earliest_stamp);
  // At the end of a run: renders up to `end` and a little beyond, so the last edge is whole.
  void finish(Nanoseconds end);

  std::uint64_t late_changes() const { return sound_.late_changes(); }
  // Nothing sounds and nothing is waiting to sound.
  bool idle() const { return sound_.idle(); }

 private:
  void render_until(std::int64_t end);

  audio::SpeakerSound sound_;
  Sink sink_;
  std::vector<std::int16_t> buffer_;
};

}  // namespace pc::page
