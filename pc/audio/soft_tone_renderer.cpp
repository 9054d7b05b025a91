#include "pc/audio/soft_tone_renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "pc/audio/sample_clock.h"
#include "pc/audio/sine_approximation.h"
#include "pc/audio/vector_loops.h"

namespace pc::audio {
namespace {

constexpr double kHalfRamp = SoftToneRenderer::kRampSamples / 2.0;

// The first sample from `from` to `to` - 1 where `holds`, or `to`; along the samples `holds`
// may only go from false to true.
template <typename Predicate>
std::int64_t first_where(std::int64_t from, std::int64_t to, Predicate holds) {
  while (from < to) {
    const std::int64_t middle = from + (to - from) / 2;
    if (holds(static_cast<double>(middle))) {
      to = middle;
    } else {
      from = middle + 1;
    }
  }
  return from;
}

// ramp() within the ramp, with the approximate cosine.
double approximate_ramp(double from_centre) {
  const double angle = std::numbers::pi * (from_centre + kHalfRamp) / (2.0 * kHalfRamp);
  return 0.5 - 0.5 * approximate_sine(angle + std::numbers::pi / 2);  // the cosine
}

}  // namespace

SoftToneRenderer::SoftToneRenderer(const SoundSettings& settings, std::int64_t first_sample)
    : SpeakerRenderer(settings, first_sample, kLookahead) {}

// The tests of exact_sample() for a voice that adds nothing at `at`: out of its cut, before its
// rising ramp or past its falling one (the falling ramp never comes before the rising one).
bool SoftToneRenderer::may_sound(const Voice& v, double at) {
  return !(at < v.cut_start || at >= v.cut_end) && !(at - v.on <= -kHalfRamp) &&
         !(at - v.off >= kHalfRamp);
}

std::int64_t SoftToneRenderer::silent_until(const Voice& v, std::int64_t x, std::int64_t end) {
  // Past the cut's end or the falling ramp it stays silent; else until it is in its cut and
  // its rising ramp has begun.
  const auto at = static_cast<double>(x);
  if (at >= v.cut_end || at - v.off >= kHalfRamp) return end;
  return first_where(x, end,
                     [&](double p) { return !(p < v.cut_start) && !(p - v.on <= -kHalfRamp); });
}

// The phase grows along the samples; approximate_levels() needs it within int's range.
bool SoftToneRenderer::phase_fits(const Voice& v, double first, double last) {
  constexpr double kLimit = 2147483647.0;
  const double low = v.phase + v.cycles_per_sample * (first - v.anchor);
  const double high = v.phase + v.cycles_per_sample * (last - v.anchor);
  return low > -kLimit && high < kLimit;
}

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

std::int16_t SoftToneRenderer::exact_sample(std::int64_t x) const {
  const auto at = static_cast<double>(x);
  double sum = 0.0;
  for (const Voice& v : voices_) {
    if (at < v.cut_start || at >= v.cut_end) continue;
    const double envelope = ramp(at - v.on) - ramp(at - v.off);
    if (envelope == 0.0) continue;
    const double phase = v.phase + v.cycles_per_sample * (at - v.anchor);
    sum += envelope * std::sin(2.0 * std::numbers::pi * (phase - std::floor(phase)));
  }
  return to_sample(sum);
}

void SoftToneRenderer::render_samples(std::size_t count, std::vector<std::int16_t>& out) {
  if (voices_.empty()) {  // silence costs nothing
    out.resize(out.size() + count, 0);
    return;
  }
  const std::int64_t end = rendered() + static_cast<std::int64_t>(count);
  std::int64_t x = rendered();
  while (x < end) {
    // Nearly always one voice at most may sound: it is rendered alone while the others stay
    // silent; where two overlap, sample by sample.
    const Voice* only = nullptr;
    int sounding = 0;
    for (const Voice& v : voices_) {
      if (may_sound(v, static_cast<double>(x))) {
        only = &v;
        ++sounding;
      }
    }
    if (sounding > 1) {
      out.push_back(exact_sample(x++));
      continue;
    }
    std::int64_t until = end;
    for (const Voice& v : voices_) {
      if (&v != only) until = silent_until(v, x, until);
    }
    render_voice(only != nullptr ? *only : voices_.front(), x, until, out);
    x = until;
  }
  const auto last = static_cast<double>(end);
  std::erase_if(voices_, [&](const Voice& v) {
    return v.cut_end <= last || (v.off != kOpen && v.off + kHalfRamp <= last);
  });
}

void SoftToneRenderer::render_voice(const Voice& only, std::int64_t x, std::int64_t end,
                                    std::vector<std::int16_t>& out) {
  // Pieces in which the voice's cut and ramps do not change state, each found where the test
  // of exact_sample() changes, so the pieces treat every sample as it does.
  const auto from_where = [&](auto holds) { return first_where(x, end, holds); };
  std::array<std::int64_t, 7> bounds = {
      from_where([&](double at) { return !(at < only.cut_start); }),
      from_where([&](double at) { return at >= only.cut_end; }),
      from_where([&](double at) { return !(at - only.on <= -kHalfRamp); }),
      from_where([&](double at) { return at - only.on >= kHalfRamp; }),
      from_where([&](double at) { return !(at - only.off <= -kHalfRamp); }),
      from_where([&](double at) { return at - only.off >= kHalfRamp; }),
      end,
  };
  std::sort(bounds.begin(), bounds.end());
  std::int64_t from = x;
  for (const std::int64_t to : bounds) {
    if (to <= from) continue;
    const auto at = static_cast<double>(from);
    const auto count = static_cast<std::size_t>(to - from);
    const std::size_t done = out.size();
    if (!may_sound(only, at)) {
      out.resize(done + count, 0);
    } else if (!phase_fits(only, at, static_cast<double>(to - 1))) {
      for (std::int64_t i = from; i < to; ++i) out.push_back(exact_sample(i));
    } else {
      approximate_levels(only, from, count, !(at - only.on >= kHalfRamp),
                         !(at - only.off <= -kHalfRamp));
      out.resize(done + count);
      unsure_.clear();
      // A sine and two ramps, each within the approximation's error.
      to_samples_within(levels_, 3 * kSineApproximationError, out.data() + done, unsure_);
      for (const std::size_t i : unsure_) {
        out[done + i] = exact_sample(from + static_cast<std::int64_t>(i));
      }
    }
    from = to;
  }
}

PC_AUDIO_VECTOR_LOOPS void SoftToneRenderer::approximate_levels(const Voice& voice, std::int64_t x,
                                                                std::size_t count, bool rising,
                                                                bool falling) {
  levels_.resize(count);
  double* level = levels_.data();
  const auto first = static_cast<double>(x);
  const double start_phase = voice.phase;
  const double step = voice.cycles_per_sample;
  const double anchor = voice.anchor;
  const int n = static_cast<int>(count);
  // The same operations as exact_sample() but for the sine.
  for (int i = 0; i < n; ++i) {
    const double at = first + static_cast<double>(i);
    const double phase = start_phase + step * (at - anchor);
    // std::floor, as phase_fits() keeps it within int's range.
    auto whole = static_cast<double>(static_cast<int>(phase));
    whole = whole > phase ? whole - 1.0 : whole;
    level[i] = approximate_sine(2.0 * std::numbers::pi * (phase - whole));
  }
  if (!rising && !falling) return;  // the envelope is exactly 1
  const double on = voice.on;
  const double off = voice.off;
  for (int i = 0; i < n; ++i) {
    const double at = first + static_cast<double>(i);
    const double envelope =
        (rising ? approximate_ramp(at - on) : 1.0) - (falling ? approximate_ramp(at - off) : 0.0);
    level[i] = envelope * level[i];
  }
}

}  // namespace pc::audio
