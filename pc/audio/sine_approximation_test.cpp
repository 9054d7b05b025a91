/*
 * Measures the largest difference between the approximate and library sines over one turn, on an
 * even grid plus points packed around multiples of pi/4.
 */
#include "pc/audio/sine_approximation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace pc::audio {
namespace {

TEST(SineApproximation, StaysWithinItsErrorOfTheLibrarySineOverAWholeTurn) {
  constexpr double kTurn = 2.0 * std::numbers::pi;
  std::vector<double> points;
  for (int i = 0; i <= 1'000'000; ++i) points.push_back(kTurn * i / 1e6);
  // Where the quadrants meet, and the ends.
  for (int k = 0; k <= 8; ++k) {
    double at = k * std::numbers::pi / 4;
    // Starts four doubles below, so the nine points straddle the multiple.
    for (int step = 0; step < 4; ++step) at = std::nextafter(at, 0.0);
    for (int step = 0; step < 9; ++step, at = std::nextafter(at, 10.0)) {
      if (at >= 0.0 && at <= kTurn) points.push_back(at);
    }
  }
  double worst = 0.0;
  for (const double y : points) {
    worst = std::max(worst, std::abs(approximate_sine(y) - std::sin(y)));
  }
  EXPECT_LE(worst, kSineApproximationError);
  // A worst error of 1e-10 or less would mean the stated bound is needlessly loose.
  EXPECT_GT(worst, kSineApproximationError / 10) << "the error is not as large as it says";
}

}  // namespace
}  // namespace pc::audio
