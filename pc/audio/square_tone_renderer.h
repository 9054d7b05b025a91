#pragma once

#include <cstdint>
#include <vector>

#include "pc/audio/band_limited_steps.h"
#include "pc/audio/speaker_renderer.h"

namespace pc::audio {

// The speaker's own square wave: kTimerClockHz / divisor Hz, starting high at the change, each
// half cycle lasting divisor / 2 timer counts, drawn with band-limited steps. A new divisor
// while sounding comes stamped at the end of a half cycle (the speaker model's rule), so it
// starts the new half cycles with an edge of its own.
class SquareToneRenderer final : public SpeakerRenderer {
 public:
  static constexpr std::int64_t kLookahead = BandLimitedSteps::kHalfWidth;

  SquareToneRenderer(const SoundSettings& settings, std::int64_t first_sample);

  bool idle() const override { return !sounding_ && steps_.settled(); }

 private:
  void change_at(double at, std::uint32_t divisor) override;
  void render_samples(std::size_t count, std::vector<std::int16_t>& out) override;

  void add_step(double at, double delta);
  double next_edge() const;
  void edges_before(double end);

  BandLimitedSteps steps_;
  std::vector<double> scratch_;
  bool sounding_ = false;
  int level_ = 0;  // after the last step added: -1, 0 or +1
  // Edge k of the current run of half cycles lies at edge_anchor_ + k * half_period_.
  double half_period_ = 0.0;
  double edge_anchor_ = 0.0;
  std::int64_t edge_count_ = 0;
};

}  // namespace pc::audio
