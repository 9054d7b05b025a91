#include "pc/audio/speaker_renderer.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pc/audio/sample_clock.h"

namespace pc::audio {
namespace {

constexpr double kHalfRamp = SpeakerRenderer::kSoftRampSamples / 2.0;

double samples_per_half_cycle(std::uint32_t divisor) {
  return static_cast<double>(divisor) * (kSampleRate / 2) / static_cast<double>(kTimerClockHz);
}

}  // namespace

SpeakerRenderer::SpeakerRenderer(const SoundSettings& settings, std::int64_t first_sample)
    : settings_(settings),
      amplitude_(std::clamp(settings.volume_percent, 0, 100) / 100.0 * 32767.0),
      rendered_(first_sample) {}

std::int64_t SpeakerRenderer::lookahead() const {
  return settings_.tone == ToneShape::square ? BandLimitedSteps::kHalfWidth
                                             : static_cast<std::int64_t>(kHalfRamp) + 1;
}

double SpeakerRenderer::position_of(const SpeakerChange& change) const {
  return std::max(position_from(change.time, 0), static_cast<double>(rendered_ + lookahead()));
}

void SpeakerRenderer::apply(const SpeakerChange& change) {
  if (settings_.tone == ToneShape::square) {
    apply_square(position_of(change), change.divisor);
  } else {
    apply_soft(position_of(change), change.divisor);
  }
}

void SpeakerRenderer::render(std::size_t count, std::vector<std::int16_t>& out) {
  if (settings_.tone == ToneShape::square) {
    render_square(count, out);
  } else {
    render_soft(count, out);
  }
  rendered_ += static_cast<std::int64_t>(count);
}

bool SpeakerRenderer::idle() const {
  if (settings_.tone == ToneShape::square) return !sounding_ && steps_.settled();
  return voices_.empty();
}

std::int16_t SpeakerRenderer::to_sample(double level) const {
  const double value = std::round(level * amplitude_);
  return static_cast<std::int16_t>(std::clamp(value, -32768.0, 32767.0));
}

// --- Square ---

void SpeakerRenderer::add_step(double at, double delta) {
  const double whole = std::floor(at);
  steps_.add_step(static_cast<std::int64_t>(whole) - rendered_, at - whole, delta);
}

double SpeakerRenderer::next_edge() const {
  return edge_anchor_ + static_cast<double>(edge_count_ + 1) * half_period_;
}

void SpeakerRenderer::square_edges_before(double end) {
  while (sounding_ && next_edge() < end) {
    add_step(next_edge(), -2.0 * level_);
    level_ = -level_;
    // Restart the count now and then so the product keeps its precision over long tones.
    if (++edge_count_ == 65536) {
      edge_anchor_ += static_cast<double>(edge_count_) * half_period_;
      edge_count_ = 0;
    }
  }
}

void SpeakerRenderer::apply_square(double at, std::uint32_t divisor) {
  square_edges_before(at);
  if (divisor == 0) {
    if (sounding_) add_step(at, -level_);
    sounding_ = false;
    level_ = 0;
  } else if (!sounding_) {
    sounding_ = true;
    level_ = 1;
    add_step(at, 1.0);
    half_period_ = samples_per_half_cycle(divisor);
    edge_anchor_ = at;
    edge_count_ = 0;
  } else {
    // The half cycle under way ends on time; the new ones are of the new length.
    edge_anchor_ = next_edge();
    edge_count_ = -1;
    half_period_ = samples_per_half_cycle(divisor);
  }
}

void SpeakerRenderer::render_square(std::size_t count, std::vector<std::int16_t>& out) {
  square_edges_before(static_cast<double>(rendered_ + static_cast<std::int64_t>(count) +
                                          BandLimitedSteps::kHalfWidth));
  scratch_.resize(count);
  steps_.read(scratch_.data(), count);
  if (!sounding_) steps_.settle_to(0.0);
  for (const double level : scratch_) out.push_back(to_sample(level));
}

// --- Soft ---

double SpeakerRenderer::ramp(double from_centre) {
  if (from_centre <= -kHalfRamp) return 0.0;
  if (from_centre >= kHalfRamp) return 1.0;
  return 0.5 - 0.5 * std::cos(std::numbers::pi * (from_centre + kHalfRamp) / (2.0 * kHalfRamp));
}

void SpeakerRenderer::apply_soft(double at, std::uint32_t divisor) {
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
    // A new pitch while sounding: the phase runs on, the envelope is unchanged.
    Voice next = *open;
    next.cut_start = at;
    next.phase = open->phase + open->cycles_per_sample * (at - open->anchor);
    next.anchor = at;
    next.cycles_per_sample = step;
    open->cut_end = at;
    voices_.push_back(next);
  }
}

void SpeakerRenderer::render_soft(std::size_t count, std::vector<std::int16_t>& out) {
  for (std::size_t i = 0; i < count; ++i) {
    const auto x = static_cast<double>(rendered_ + static_cast<std::int64_t>(i));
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
  const auto end = static_cast<double>(rendered_ + static_cast<std::int64_t>(count));
  std::erase_if(voices_, [&](const Voice& v) {
    return v.cut_end <= end || (v.off != kOpen && v.off + kHalfRamp <= end);
  });
}

}  // namespace pc::audio
