#include "pc/audio/band_limited_steps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "pc/audio/vector_loops.h"

namespace pc::audio {
namespace {

constexpr int kTaps = 2 * BandLimitedSteps::kHalfWidth;
// Fractional positions in the table; positions between two rows are interpolated.
constexpr int kPhases = 512;
// Kaiser window for about 90 dB in the stopband; with 64 taps the transition band is about
// 4.3 kHz wide, so a cutoff of 21.8 kHz puts the stopband's start at 24 kHz, half the rate.
constexpr double kKaiserBeta = 8.96;
constexpr double kCutoff = 21'800.0 / 48'000.0;  // cycles per sample

double bessel_i0(double x) {
  double sum = 1.0;
  double term = 1.0;
  for (int k = 1; k < 50; ++k) {
    const double factor = x / (2.0 * k);
    term *= factor * factor;
    sum += term;
    if (term < sum * 1e-17) break;
  }
  return sum;
}

using Kernel = std::array<std::array<double, kTaps>, kPhases + 1>;

// The low-pass impulse: windowed sinc, zero outside +-kHalfWidth samples. `window_scale` is
// I0(beta), the same for every x: worked out once, it halves the table's making.
double impulse(double x, double window_scale) {
  const double u = x / BandLimitedSteps::kHalfWidth;
  if (std::abs(u) >= 1.0) return 0.0;
  const double window = bessel_i0(kKaiserBeta * std::sqrt(1.0 - u * u)) / window_scale;
  const double arg = 2.0 * kCutoff * x;
  const double sinc =
      arg == 0.0 ? 1.0 : std::sin(std::numbers::pi * arg) / (std::numbers::pi * arg);
  return 2.0 * kCutoff * sinc * window;
}

// Row r holds what a step r / kPhases of a sample after sample kHalfWidth - 1 adds to each
// sample from 0 on: the growth of the band-limited step's response over that sample, so that
// the running sum of the taps is the step response itself, sampled. Each row sums to exactly 1
// so a step's level is exact.
Kernel make_kernel() {
  // The step response S(x) = integral of the impulse from -kHalfWidth to x, on a grid of
  // kPhases points a sample (trapezoids of a quarter of that).
  constexpr int kSub = 4;
  const int points = (kTaps + 1) * kPhases + 1;
  std::vector<double> response(static_cast<std::size_t>(points), 0.0);
  const double step = 1.0 / (kPhases * kSub);
  double area = 0.0;
  double x = -BandLimitedSteps::kHalfWidth;
  const double window_scale = bessel_i0(kKaiserBeta);
  double previous = impulse(x, window_scale);
  for (int k = 1; k < points; ++k) {
    for (int s = 0; s < kSub; ++s) {
      x += step;
      const double value = impulse(x, window_scale);
      area += 0.5 * (previous + value) * step;
      previous = value;
    }
    response[static_cast<std::size_t>(k)] = area;
  }
  // S at x, where x + kHalfWidth is a whole number of grid steps (0 below the start).
  const auto s_at = [&](int grid) {
    return grid <= 0 ? 0.0 : response[static_cast<std::size_t>(std::min(grid, points - 1))];
  };
  Kernel kernel{};
  for (int r = 0; r <= kPhases; ++r) {
    double sum = 0.0;
    auto& row = kernel[static_cast<std::size_t>(r)];
    for (int j = 0; j < kTaps; ++j) {
      // Sample j lies at x = j - kHalfWidth + 1 - r / kPhases from the step.
      const int grid = (j + 1) * kPhases - r;
      const double tap = s_at(grid) - s_at(grid - kPhases);
      row[static_cast<std::size_t>(j)] = tap;
      sum += tap;
    }
    for (double& tap : row) tap /= sum;
  }
  return kernel;
}

const Kernel& kernel() {
  static const Kernel table = make_kernel();
  return table;
}

}  // namespace

void BandLimitedSteps::build_table() {
  static_cast<void>(kernel());
}

void BandLimitedSteps::make_room(std::size_t taps) {
  if (taps <= ring_.size()) return;
  std::size_t size = std::max<std::size_t>(ring_.size(), 256);
  while (size < taps) size *= 2;
  std::vector<double> grown(size, 0.0);
  for (std::size_t i = 0; i < pending_; ++i) grown[i] = ring_[(next_ + i) & (ring_.size() - 1)];
  ring_ = std::move(grown);
  next_ = 0;
}

PC_AUDIO_VECTOR_LOOPS void BandLimitedSteps::add_step(std::int64_t whole, double fraction,
                                                      double delta) {
  if (whole < kHalfWidth - 1) {
    whole = kHalfWidth - 1;
    fraction = 0.0;
  }
  const double row = std::clamp(fraction, 0.0, 1.0) * kPhases;
  const auto r = std::min(static_cast<std::size_t>(row), static_cast<std::size_t>(kPhases - 1));
  const double mix = row - static_cast<double>(r);
  const auto first = static_cast<std::size_t>(whole - (kHalfWidth - 1));
  make_room(first + kTaps);
  pending_ = std::max(pending_, first + kTaps);
  const auto& a = kernel()[r];
  const auto& b = kernel()[r + 1];
  // The taps run to the ring's end and on from its start.
  const std::size_t mask = ring_.size() - 1;
  const std::size_t at = (next_ + first) & mask;
  const std::size_t before_wrap = std::min<std::size_t>(kTaps, ring_.size() - at);
  double* out = ring_.data() + at;
  for (std::size_t j = 0; j < before_wrap; ++j) out[j] += delta * (a[j] + mix * (b[j] - a[j]));
  for (std::size_t j = before_wrap; j < kTaps; ++j) {
    ring_[j - before_wrap] += delta * (a[j] + mix * (b[j] - a[j]));
  }
}

void BandLimitedSteps::read(std::span<double> out) {
  const std::size_t from_taps = std::min(out.size(), pending_);
  // The level lives in a register meanwhile: as a member it would be stored and loaded again
  // for every sample, since the stores to the taps might be to it.
  double level = level_;
  // The taps to the ring's end, then on from its start.
  std::size_t done = 0;
  while (done < from_taps) {
    const std::size_t run = std::min(from_taps - done, ring_.size() - next_);
    double* tap = ring_.data() + next_;
    double* into = out.data() + done;
    for (std::size_t i = 0; i < run; ++i) {
      level += tap[i];
      tap[i] = 0.0;
      into[i] = level;
    }
    done += run;
    next_ = (next_ + run) & (ring_.size() - 1);
  }
  level_ = level;
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(from_taps), out.end(), level_);
  pending_ -= from_taps;
}

void BandLimitedSteps::settle_to(double level) {
  if (settled()) level_ = level;
}

}  // namespace pc::audio
