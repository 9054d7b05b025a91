#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pc::audio {

// Measurements of rendered sound, for tests and benchmarks.

// A stretch of sound: where the signal first and last crosses `threshold` in magnitude, in
// fractional samples, between stretches of at least `min_gap` samples below it.
struct ToneSpan {
  double on = 0.0;
  double off = 0.0;
};
std::vector<ToneSpan> find_tones(std::span<const std::int16_t> samples, double threshold,
                                 std::size_t min_gap = 64);

// Pitch from the rising zero crossings in [from, to), in Hz at 48 kHz.
double pitch_from_zero_crossings(std::span<const std::int16_t> samples, std::size_t from,
                                 std::size_t to);

// Level of everything in [from, to) that is not DC or an odd harmonic of `fundamental_hz`
// below half the sample rate, against the whole signal, in dB (least-squares fit of the
// harmonics, then the energy of what is left).
double non_harmonic_level_db(std::span<const std::int16_t> samples, std::size_t from,
                             std::size_t to, double fundamental_hz);

// Largest magnitude in [from, to).
int peak(std::span<const std::int16_t> samples, std::size_t from, std::size_t to);

}  // namespace pc::audio
