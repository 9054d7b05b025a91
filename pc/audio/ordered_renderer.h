#pragma once

#include <cstdint>
#include <vector>

#include "pc/audio/sample_clock.h"
#include "pc/audio/sound_sink.h"
#include "pc/audio/speaker_sound.h"
#include "pc/machine_time.h"

namespace pc::audio {

// The speaker of a run whose port writes arrive in time order (the simulator, a page's one
// flow), rendered into a sink as the run goes: what comes before a write's stamp can no longer
// change once the write is here.
class OrderedRenderer : public PortListener {
 public:
  // The most a block handed to the sink holds: a tenth of a second keeps blocks small over long
  // silences.
  static constexpr std::int64_t kLongestBlock = kSampleRate / 10;

  OrderedRenderer(const SoundSettings& settings, SoundSink& sink);

  void on_port_write(const PortEvent& event) override;

  // Renders what can no longer change: every write to come is stamped at `earliest_stamp` or
  // later.
  void render_settled(Nanoseconds earliest_stamp);
  // At the end of a run: renders up to `end` and a little beyond, so the last edge is whole.
  void finish(Nanoseconds end);

  // Nothing sounds and nothing is waiting to sound.
  bool idle() const { return sound_.idle(); }
  std::uint64_t late_changes() const { return sound_.late_changes(); }

 private:
  void render_until(std::int64_t end);

  SpeakerSound sound_;
  SoundSink& sink_;
  std::vector<std::int16_t> block_;
};

}  // namespace pc::audio
