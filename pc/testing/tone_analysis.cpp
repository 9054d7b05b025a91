/*
 * Measures sampled sound by where it crosses levels and by how well harmonics fit it. Finding
 * tones works in two stages: a scan over whole samples gives a straight-line estimate of an edge,
 * which bisection on the interpolated signal then sharpens. Pitch uses straight lines alone, and
 * the harmonic measure solves a least-squares system and compares what is left with the whole. The
 * pitch and harmonic ranges must lie within the samples; the peak's end is clamped.
 */
#include "pc/testing/tone_analysis.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "pc/audio/sample_clock.h"

namespace pc::audio {

namespace {

// The band-limited signal between the samples (windowed-sinc interpolation).
double value_at(std::span<const std::int16_t> samples, double t) {
  constexpr int kHalf = 32;
  const auto centre = static_cast<std::int64_t>(std::floor(t));
  double sum = 0.0;
  // The 64 samples around t take part; the window falls to 0 at a distance of 32, so the sum has
  // no jump at its ends. Samples outside the buffer count as silence.
  for (std::int64_t n = centre - kHalf + 1; n <= centre + kHalf; ++n) {
    if (n < 0 || n >= static_cast<std::int64_t>(samples.size())) continue;
    const double x = t - static_cast<double>(n);
    const double u = x / kHalf;
    const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * u);
    const double sinc = x == 0.0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    sum += samples[static_cast<std::size_t>(n)] * sinc * window;
  }
  return sum;
}

// Refines a crossing of |signal| = threshold found between samples, by bisection on the
// band-limited signal; `rising` when the magnitude grows through it.
double refine(std::span<const std::int16_t> samples, double estimate, double threshold,
              bool rising) {
  double lo = estimate - 1.0;
  double hi = estimate + 1.0;
  const auto above = [&](double t) { return std::abs(value_at(samples, t)) >= threshold; };
  // Bisection needs the crossing between lo and hi; when the ends do not straddle it in the
  // expected direction, the straight-line estimate stands.
  if (above(lo) == rising || above(hi) != rising) return estimate;
  // Forty halvings shrink the two-sample bracket to about 2e-12 samples.
  for (int i = 0; i < 40; ++i) {
    const double mid = 0.5 * (lo + hi);
    if (above(mid) == rising) {
      hi = mid;
    } else {
      lo = mid;
    }
  }
  return 0.5 * (lo + hi);
}

}  // namespace

std::vector<ToneSpan> find_tones(std::span<const std::int16_t> samples, double threshold,
                                 std::size_t min_gap) {
  std::vector<ToneSpan> tones;
  const auto loud = [&](std::size_t i) { return std::abs(samples[i]) >= threshold; };
  const auto crossing = [&](std::size_t below, std::size_t above) {
    const double a = std::abs(samples[below]);
    const double b = std::abs(samples[above]);
    // Magnitudes 200 at sample 10 and 600 at 11 with threshold 300 give t = 0.25, so 10.25. For
    // the end of a tone the later sample is `below`, and t counts backwards from it.
    const double t = (threshold - a) / (b - a);
    return static_cast<double>(below) +
           t * (static_cast<double>(above) - static_cast<double>(below));
  };
  std::size_t i = 0;
  const std::size_t n = samples.size();
  while (i < n) {
    while (i < n && !loud(i)) ++i;
    if (i >= n) break;
    ToneSpan tone;
    tone.on = i == 0 ? 0.0 : refine(samples, crossing(i - 1, i), threshold, true);
    std::size_t last = i;
    std::size_t quiet = 0;
    // Quiet runs shorter than min_gap stay inside the tone, so the dips where a wave passes
    // through zero do not split it.
    for (++i; i < n && quiet < min_gap; ++i) {
      if (loud(i)) {
        last = i;
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    tone.off = last + 1 < n ? refine(samples, crossing(last + 1, last), threshold, false)
                            : static_cast<double>(last);
    tones.push_back(tone);
    i = last + 1;
    while (i < n && !loud(i)) ++i;
  }
  return tones;
}

double pitch_from_zero_crossings(std::span<const std::int16_t> samples, std::size_t from,
                                 std::size_t to) {
  double first = -1.0;
  double last = -1.0;
  int count = 0;
  for (std::size_t i = from + 1; i < to; ++i) {
    const double a = samples[i - 1];
    const double b = samples[i];
    if (a < 0.0 && b >= 0.0) {
      const double at = static_cast<double>(i - 1) + (-a) / (b - a);
      if (first < 0.0) first = at;
      last = at;
      ++count;
    }
  }
  if (count < 2) return 0.0;
  // The crossings bound count - 1 periods: 11 crossings over 4800 samples are 10 periods, 100 Hz
  // at 48 kHz.
  return (count - 1) * static_cast<double>(kSampleRate) / (last - first);
}

double non_harmonic_level_db(std::span<const std::int16_t> samples, std::size_t from,
                             std::size_t to, double fundamental_hz) {
  std::vector<double> omegas;  // radians per sample of each odd harmonic below Nyquist
  for (int k = 1; k * fundamental_hz < kSampleRate / 2.0; k += 2) {
    omegas.push_back(2.0 * std::numbers::pi * k * fundamental_hz / kSampleRate);
  }
  // One constant plus a cosine and a sine per harmonic, so that the phase need not be known: 1000
  // Hz has 12 odd harmonics below 24 kHz, hence m = 25.
  const std::size_t m = 1 + 2 * omegas.size();
  const auto basis = [&](std::size_t j, double x) {
    if (j == 0) return 1.0;
    const double w = omegas[(j - 1) / 2];
    return (j % 2 == 1) ? std::cos(w * x) : std::sin(w * x);
  };
  std::vector<double> gram(m * m, 0.0);
  std::vector<double> rhs(m, 0.0);
  std::vector<double> row(m);
  const double centre = 0.5 * static_cast<double>(from + to);
  for (std::size_t i = from; i < to; ++i) {
    const double x = static_cast<double>(i) - centre;
    for (std::size_t j = 0; j < m; ++j) row[j] = basis(j, x);
    for (std::size_t a = 0; a < m; ++a) {
      rhs[a] += row[a] * samples[i];
      for (std::size_t b = a; b < m; ++b) gram[a * m + b] += row[a] * row[b];
    }
  }
  // The loop above fills the upper triangle; the elimination reads the lower one too, so it is
  // mirrored.
  for (std::size_t a = 0; a < m; ++a)
    for (std::size_t b = 0; b < a; ++b) gram[a * m + b] = gram[b * m + a];
  // Gaussian elimination with partial pivoting.
  std::vector<double> coef = rhs;
  for (std::size_t c = 0; c < m; ++c) {
    std::size_t pivot = c;
    for (std::size_t r = c + 1; r < m; ++r)
      if (std::abs(gram[r * m + c]) > std::abs(gram[pivot * m + c])) pivot = r;
    for (std::size_t k = 0; k < m; ++k) std::swap(gram[c * m + k], gram[pivot * m + k]);
    std::swap(coef[c], coef[pivot]);
    for (std::size_t r = c + 1; r < m; ++r) {
      const double f = gram[r * m + c] / gram[c * m + c];
      for (std::size_t k = c; k < m; ++k) gram[r * m + k] -= f * gram[c * m + k];
      coef[r] -= f * coef[c];
    }
  }
  // Back substitution from the last unknown up; testing before the decrement lets the unsigned c
  // reach 0 and stop.
  for (std::size_t c = m; c-- > 0;) {
    for (std::size_t k = c + 1; k < m; ++k) coef[c] -= gram[c * m + k] * coef[k];
    coef[c] /= gram[c * m + c];
  }
  double signal = 0.0;
  double residual = 0.0;
  for (std::size_t i = from; i < to; ++i) {
    const double x = static_cast<double>(i) - centre;
    double fit = 0.0;
    for (std::size_t j = 0; j < m; ++j) fit += coef[j] * basis(j, x);
    signal += static_cast<double>(samples[i]) * samples[i];
    residual += (samples[i] - fit) * (samples[i] - fit);
  }
  // The floor keeps the logarithm finite when the fit is exact; a residual of a thousandth of the
  // energy is -30 dB.
  return 10.0 * std::log10(std::max(residual, 1e-30) / signal);
}

int peak(std::span<const std::int16_t> samples, std::size_t from, std::size_t to) {
  int best = 0;
  for (std::size_t i = from; i < to && i < samples.size(); ++i)
    best = std::max(best, std::abs(static_cast<int>(samples[i])));
  return best;
}

}  // namespace pc::audio
