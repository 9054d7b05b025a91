#pragma once

#include <cstdint>
#include <vector>

#include "pc/audio/speaker_renderer.h"

namespace pc::audio {

// A sine of the speaker's pitch whose on and off edges are raised-cosine ramps of 5 ms centred
// on the change times, so every tone and gap keeps its length. A new pitch while sounding runs
// on in phase under the same envelope.
class SoftToneRenderer final : public SpeakerRenderer {
 public:
  static constexpr int kRampSamples = 240;  // 5 ms
  static constexpr std::int64_t kLookahead = kRampSamples / 2 + 1;

  SoftToneRenderer(const SoundSettings& settings, std::int64_t first_sample);

  bool idle() const override { return voices_.empty(); }

 private:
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

  void change_at(double at, std::uint32_t divisor) override;
  void render_samples(std::size_t count, std::vector<std::int16_t>& out) override;

  static double ramp(double from_centre);
  // Sample x made from every voice with the library's sine.
  std::int16_t exact_sample(std::int64_t x) const;
  // Where every voice but `only` is silent, samples x to end - 1 made from `only` alone with
  // approximate sines, and exactly where the approximation could change a sample.
  void render_voice(const Voice& only, std::int64_t x, std::int64_t end,
                    std::vector<std::int16_t>& out);
  void approximate_levels(const Voice& voice, std::int64_t x, std::size_t count, bool rising,
                          bool falling);
  static bool may_sound(const Voice& v, double at);
  // The first sample from x (where `v` is silent) to end - 1 where it may sound, or `end`.
  static std::int64_t silent_until(const Voice& v, std::int64_t x, std::int64_t end);
  static bool phase_fits(const Voice& v, double first, double last);

  std::vector<Voice> voices_;
  std::vector<double> levels_;
  std::vector<std::size_t> unsure_;
};

}  // namespace pc::audio
