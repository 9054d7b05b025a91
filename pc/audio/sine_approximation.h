#pragma once

#include <numbers>

namespace pc::audio {

// How far approximate_sine() may be from the true sine. Short series are enough: a sample that
// this could change is rare (about one in 10^5 at full volume) and is made exactly.
inline constexpr double kSineApproximationError = 1e-9;

// sin(y) for 0 <= y <= 2 pi from a short series, with no branches or calls, so a loop of it
// vectorises: a steady tone needs one for every sample, and the library's costs several times
// the rest of the sample. Where the difference could change a sample, the library's is used.
inline double approximate_sine(double y) {
  // y = k pi/2 + r, 0 <= r < pi/2, and sin y is sin r, cos r = sin(pi/2 - r), -sin r or
  // -cos r for k = 0 to 3 (4 at the very end). pi/2 is in two parts, the first short enough
  // that k + 1 times it, and y less that, are exact: the argument is exact but for a rounding.
  constexpr double kHalfPiHigh = 1.57079632673412561417e+00;
  constexpr double kHalfPiLow = 6.07710050650619224932e-11;
  const auto k = static_cast<double>(static_cast<int>(y * (2.0 / std::numbers::pi)));
  const bool odd = k == 1.0 || k == 3.0;
  const double t = odd ? ((k + 1.0) * kHalfPiHigh - y) + (k + 1.0) * kHalfPiLow
                       : (y - k * kHalfPiHigh) - k * kHalfPiLow;
  const double z = t * t;
  // Taylor series to t^13: for |t| <= pi/2 the terms left out come to less than 7e-10.
  constexpr double c3 = -1.0 / 6;
  constexpr double c5 = 1.0 / 120;
  constexpr double c7 = -1.0 / 5040;
  constexpr double c9 = 1.0 / 362880;
  constexpr double c11 = -1.0 / 39916800;
  constexpr double c13 = 1.0 / 6227020800;
  const double sine = t + t * z * (c3 + z * (c5 + z * (c7 + z * (c9 + z * (c11 + z * c13)))));
  return (k == 2.0 || k == 3.0) ? -sine : sine;
}

}  // namespace pc::audio
