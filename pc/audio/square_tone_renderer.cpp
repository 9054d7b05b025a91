#include "pc/audio/square_tone_renderer.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "pc/audio/sample_clock.h"

namespace pc::audio {
namespace {

double samples_per_half_cycle(std::uint32_t divisor) {
  return static_cast<double>(divisor) * (kSampleRate / 2) / static_cast<double>(kTimerClockHz);
}

}  // namespace

SquareToneRenderer::SquareToneRenderer(const SoundSettings& settings, std::int64_t first_sample)
    : SpeakerRenderer(settings, first_sample, kLookahead) {}

void SquareToneRenderer::add_step(double at, double delta) {
  const double whole = std::floor(at);
  steps_.add_step(static_cast<std::int64_t>(whole) - rendered(), at - whole, delta);
}

double SquareToneRenderer::next_edge() const {
  return edge_anchor_ + static_cast<double>(edge_count_ + 1) * half_period_;
}

void SquareToneRenderer::edges_before(double end) {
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

void SquareToneRenderer::change_at(double at, std::uint32_t divisor) {
  if (divisor == 0) {
    edges_before(at);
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
    // `at` ends a half cycle of the run under way: its edge (within rounding of the run's own
    // edges) is the first of the new run.
    edges_before(at - half_period_ / 2);
    add_step(at, -2.0 * level_);
    level_ = -level_;
    half_period_ = samples_per_half_cycle(divisor);
    edge_anchor_ = at;
    edge_count_ = 0;
  }
}

void SquareToneRenderer::render_samples(std::size_t count, std::vector<std::int16_t>& out) {
  edges_before(static_cast<double>(rendered() + static_cast<std::int64_t>(count) + kLookahead));
  // In silence only the tails of the last steps need reading; after them the level is exactly 0,
  // so silence costs nothing.
  const std::size_t busy = sounding_ ? count : std::min(count, steps_.pending());
  scratch_.resize(busy);
  steps_.read(scratch_);
  if (!sounding_) steps_.settle_to(0.0);
  const std::size_t at = out.size();
  out.resize(at + count, 0);
  to_samples(scratch_, out.data() + at);
}

}  // namespace pc::audio
