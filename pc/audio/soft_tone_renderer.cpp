#include "pc/audio/soft_tone_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pc/audio/sample_clock.h"

namespace pc::audio {
namespace {

constexpr double kHalfRamp = SoftToneRenderer::kRampSamples / 2.0;

}  // namespace

SoftToneRenderer::SoftToneRenderer(const SoundSettings& settings, std::int64_t first_sample)
    : SpeakerRenderer(settings, first_sample, kLookahead) {}

double SoftToneRenderer::ramp(double from_centre) {
  if (from_centre <= -kHalfRamp) return 0.0;
  if (from_centre >= kHalfRamp) return 1.0;
  return 0.5 - 0.5 * std::cos(std::numbers::pi * (from_centre + kHalfRamp) / (2.0 * kHalfRamp));
}

void SoftToneRenderer::change_at(double at, std::uint32_t divisor) {
  const auto open = std::find_if(voices_.begin(), voices_.end(), [](const Voice& v) {
    return v.off == kOpen && v.cut_end == kOpen;
  });
  const double step =
      static_cast<double>(kTimerClockHz) / static_cast<double>(divisor) / kSampleRate;
  if (divisor == 0) {
    if (open != voices_.end()) open->off = at;
  } else if (open == voices_.end()) {
    Voice voice;
    voice.on = at;
    voice.anchor = at;
    voice.cycles_per_sample = step;
    voices_.push_back(voice);
  } else {
    Voice next = *open;
    next.cut_start = at;
    next.phase = open->phase + open->cycles_per_sample * (at - open->anchor);
    next.anchor = at;
    next.cycles_per_sample = step;
    open->cut_end = at;
    voices_.push_back(next);
  }
}

void SoftToneRenderer::render_samples(std::size_t count, std::vector<std::int16_t>& out) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto x = static_cast<double>(rendered() + static_cast<std::int64_t>(i));
    double sum = 0.0;
    for (const Voice& v : voices_) {
      if (x < v.cut_start || x >= v.cut_end) continue;
      const double envelope = ramp(x - v.on) - ramp(x - v.off);
      if (envelope == 0.0) continue;
      const double phase = v.phase + v.cycles_per_sample * (x - v.anchor);
      sum += envelope * std::sin(2.0 * std::numbers::pi * (phase - std::floor(phase)));
    }
    out.push_back(to_sample(sum));
  }
  const auto end = static_cast<double>(rendered() + static_cast<std::int64_t>(count));
  std::erase_if(voices_, [&](const Voice& v) {
    return v.cut_end <= end || (v.off != kOpen && v.off + kHalfRamp <= end);
  });
}

}  // namespace pc::audio
