#include "pc/audio/speaker_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "pc/audio/sample_clock.h"
#include "pc/audio/soft_tone_renderer.h"
#include "pc/audio/square_tone_renderer.h"
#include "pc/audio/vector_loops.h"

namespace pc::audio {

std::unique_ptr<SpeakerRenderer> SpeakerRenderer::make(const SoundSettings& settings,
                                                       std::int64_t first_sample) {
  if (settings.tone == ToneShape::soft) {
    return std::make_unique<SoftToneRenderer>(settings, first_sample);
  }
  return std::make_unique<SquareToneRenderer>(settings, first_sample);
}

std::int64_t SpeakerRenderer::lookahead_for(ToneShape shape) {
  return shape == ToneShape::soft ? SoftToneRenderer::kLookahead : SquareToneRenderer::kLookahead;
}

SpeakerRenderer::SpeakerRenderer(const SoundSettings& settings, std::int64_t first_sample,
                                 std::int64_t lookahead)
    : amplitude_(std::clamp(settings.volume_percent, 0, 100) / 100.0 * 32767.0),
      lookahead_(lookahead),
      rendered_(first_sample) {}

void SpeakerRenderer::apply(const SpeakerChange& change) {
  change_at(std::max(position_from(change.time, 0), static_cast<double>(rendered_ + lookahead_)),
            change.divisor);
}

namespace {

// to_sample() with the rounding done on doubles (small whole numbers, exact), so that every
// step is a vector operation. `rest` is what was rounded away.
double rounded_sample(double level, double amplitude, double& rest) {
  const double value = std::max(-32768.0, std::min(level * amplitude, 32767.0));
  const auto whole = static_cast<double>(static_cast<int>(value));
  rest = value - whole;
  return whole + (rest >= 0.5 ? 1.0 : 0.0) - (rest <= -0.5 ? 1.0 : 0.0);
}

}  // namespace

PC_AUDIO_VECTOR_LOOPS void SpeakerRenderer::to_samples(std::span<const double> levels,
                                                       std::int16_t* out) const {
  for (std::size_t i = 0; i < levels.size(); ++i) {
    double rest = 0.0;
    out[i] =
        static_cast<std::int16_t>(static_cast<int>(rounded_sample(levels[i], amplitude_, rest)));
  }
}

PC_AUDIO_VECTOR_LOOPS void SpeakerRenderer::to_samples_within(
    std::span<const double> levels, double error, std::int16_t* out,
    std::vector<std::size_t>& unsure) const {
  // Clamping and rounding are monotonic, so two levels round alike unless a half lies between
  // them. The products of two levels with the amplitude also round apart, by at most a unit in
  // the last place at 32768 (2^-37).
  const double margin = error * amplitude_ + 0x1p-37;
  // Each sample with 65536 added where it is near a half: so that finding none is a vector
  // operation too.
  constexpr std::size_t kBlock = 512;
  constexpr int kNear = 65536;
  std::array<int, kBlock> marked{};
  for (std::size_t from = 0; from < levels.size(); from += kBlock) {
    const std::size_t count = std::min(kBlock, levels.size() - from);
    const double* level = levels.data() + from;
    for (std::size_t i = 0; i < count; ++i) {
      double rest = 0.0;
      const double sample = rounded_sample(level[i], amplitude_, rest);
      const bool near = std::abs(std::abs(rest) - 0.5) <= margin;
      marked[i] = static_cast<int>(sample + (near ? kNear : 0.0));
    }
    int any = 0;
    for (std::size_t i = 0; i < count; ++i) {
      out[from + i] = static_cast<std::int16_t>(marked[i]);  // modulo 65536
      any |= marked[i] + 32768;
    }
    if (any < kNear) continue;
    for (std::size_t i = 0; i < count; ++i) {
      if (marked[i] + 32768 >= kNear) unsure.push_back(from + i);
    }
  }
}

void SpeakerRenderer::render(std::size_t count, std::vector<std::int16_t>& out) {
  render_samples(count, out);
  rendered_ += static_cast<std::int64_t>(count);
}

}  // namespace pc::audio
