#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "pc/audio/sound_settings.h"
#include "pc/audio/speaker_model.h"

namespace pc::audio {

// Turns speaker changes into 48 kHz 16-bit samples, every edge at its exact stamped time. One
// class for each tone shape; positions are in samples from machine time 0, so rendering in
// pieces of any size gives the same samples.
class SpeakerRenderer {
 public:
  // Rendering starts at sample `first_sample` (negative to let a change at time 0 start whole).
  static std::unique_ptr<SpeakerRenderer> make(const SoundSettings& settings,
                                               std::int64_t first_sample = 0);
  // How far ahead of its stamp the renderer of `shape` must have a change.
  static std::int64_t lookahead_for(ToneShape shape);

  virtual ~SpeakerRenderer() = default;
  SpeakerRenderer(const SpeakerRenderer&) = delete;
  SpeakerRenderer& operator=(const SpeakerRenderer&) = delete;

  // A change must be applied before rendering reaches this many samples ahead of its stamp.
  std::int64_t lookahead() const { return lookahead_; }
  // Samples rendered so far; the next one rendered is sample rendered().
  std::int64_t rendered() const { return rendered_; }

  // Applies changes in time order, each stamped at or after sample rendered() + lookahead()
  // (an earlier one is moved there).
  void apply(const SpeakerChange& change);

  // Renders the next `count` samples onto `out`. Every change stamped before sample
  // rendered() + count + lookahead() must have been applied.
  void render(std::size_t count, std::vector<std::int16_t>& out);

  // Silent now, and nothing already applied will sound.
  virtual bool idle() const = 0;

 protected:
  SpeakerRenderer(const SoundSettings& settings, std::int64_t first_sample, std::int64_t lookahead);

  // The level at full volume rounded half away from zero, as std::round does, and clamped;
  // without branches or the library call, which cost more than the rest of a sample.
  std::int16_t to_sample(double level) const {
    const double value = std::clamp(level * amplitude_, -32768.0, 32767.0);
    const int whole = static_cast<int>(value);  // toward zero
    const double rest = value - whole;          // exact
    return static_cast<std::int16_t>(whole + static_cast<int>(rest >= 0.5) -
                                     static_cast<int>(rest <= -0.5));
  }
  // to_sample() of each level, into out[0] on; a loop the compiler can vectorise.
  void to_samples(std::span<const double> levels, std::int16_t* out) const;
  // to_samples() of levels each within `error` of the true level: the indices of the samples
  // that the true level might round otherwise are added to `unsure`, to be made exactly.
  void to_samples_within(std::span<const double> levels, double error, std::int16_t* out,
                         std::vector<std::size_t>& unsure) const;

 private:
  // `divisor` from sample position `at` on (0: silence).
  virtual void change_at(double at, std::uint32_t divisor) = 0;
  // Appends samples rendered() to rendered() + count - 1.
  virtual void render_samples(std::size_t count, std::vector<std::int16_t>& out) = 0;

  const double amplitude_;
  const std::int64_t lookahead_;
  std::int64_t rendered_;
};

}  // namespace pc::audio
