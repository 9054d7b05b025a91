#pragma once

#include <cstdint>
#include <vector>

#include "pc/audio/band_limited_steps.h"
#include "pc/audio/sound_settings.h"
#include "pc/audio/speaker_model.h"

namespace pc::audio {

// Turns speaker changes into 48 kHz 16-bit samples, every edge at its exact stamped time.
//
// Square: the square wave of kTimerClockHz / divisor Hz starts high at the change, each half
// cycle lasting divisor / 2 timer counts, drawn with band-limited steps. A new divisor while
// sounding takes over at the end of the half cycle under way, as the timer does.
// Soft: a sine of the same pitch whose on and off edges are raised-cosine ramps of 5 ms centred
// on the change times, so every tone and gap keeps its length.
class SpeakerRenderer {
 public:
  static constexpr int kSoftRampSamples = 240;  // 5 ms

  // Rendering starts at sample `first_sample` (negative to let a change at time 0 start whole).
  explicit SpeakerRenderer(const SoundSettings& settings, std::int64_t first_sample = 0);

  // A change must be applied before rendering reaches this many samples ahead of its stamp.
  std::int64_t lookahead() const;
  // Samples rendered so far; the next one rendered is sample rendered().
  std::int64_t rendered() const { return rendered_; }

  // Applies changes in time order, each stamped at or after sample rendered() + lookahead()
  // (an earlier one is moved there).
  void apply(const SpeakerChange& change);

  // Renders the next `count` samples onto `out`. Every change stamped before sample
  // rendered() + count + lookahead() must have been applied.
  void render(std::size_t count, std::vector<std::int16_t>& out);

  // Silent now, and nothing already applied will sound.
  bool idle() const;

 private:
  // Positions are in samples from machine time 0, so rendering in pieces of any size gives the
  // same samples.
  struct Voice {
    double on = 0.0;            // centre of the rising ramp
    double off = kOpen;         // centre of the falling ramp
    double cut_start = -kOpen;  // the voice takes over from another at this position...
    double cut_end = kOpen;     // ...or hands over to another here (pitch change)
    double anchor = 0.0;        // position where the phase is `phase`
    double phase = 0.0;         // in cycles
    double cycles_per_sample = 0.0;
  };
  static constexpr double kOpen = 1e300;

  double position_of(const SpeakerChange& change) const;
  void apply_square(double at, std::uint32_t divisor);
  void apply_soft(double at, std::uint32_t divisor);
  void add_step(double at, double delta);
  double next_edge() const;
  void square_edges_before(double end);
  void render_square(std::size_t count, std::vector<std::int16_t>& out);
  void render_soft(std::size_t count, std::vector<std::int16_t>& out);
  std::int16_t to_sample(double level) const;
  static double ramp(double from_centre);

  const SoundSettings settings_;
  const double amplitude_;
  std::int64_t rendered_ = 0;
  std::vector<double> scratch_;

  // Square: edge k of the current run of half cycles lies at edge_anchor_ + k * half_period_.
  BandLimitedSteps steps_;
  bool sounding_ = false;
  int level_ = 0;  // after the last step added: -1, 0 or +1
  double half_period_ = 0.0;
  double edge_anchor_ = 0.0;
  std::int64_t edge_count_ = 0;

  // Soft.
  std::vector<Voice> voices_;
};

}  // namespace pc::audio
