#include "pc/audio/speaker_renderer.h"

#include <algorithm>

#include "pc/audio/sample_clock.h"
#include "pc/audio/soft_tone_renderer.h"
#include "pc/audio/square_tone_renderer.h"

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

void SpeakerRenderer::to_samples(std::span<const double> levels, std::int16_t* out) const {
  // As to_sample(), with the rounding done on doubles (small whole numbers, exact): so every
  // step is a vector operation.
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const double value = std::max(-32768.0, std::min(levels[i] * amplitude_, 32767.0));
    const auto whole = static_cast<double>(static_cast<int>(value));
    const double rest = value - whole;
    const double rounded = whole + (rest >= 0.5 ? 1.0 : 0.0) - (rest <= -0.5 ? 1.0 : 0.0);
    out[i] = static_cast<std::int16_t>(static_cast<int>(rounded));
  }
}

void SpeakerRenderer::render(std::size_t count, std::vector<std::int16_t>& out) {
  render_samples(count, out);
  rendered_ += static_cast<std::int64_t>(count);
}

}  // namespace pc::audio
