#pragma once

#include <cstdint>

#include "pc/machine_time.h"

namespace pc::audio {

// Sound is rendered at 48 kHz; sample n starts at machine time n / 48000 s.
inline constexpr int kSampleRate = 48'000;

// Machine time to samples is t * 6 / 125000 exactly (48000 / 10^9 in lowest terms).
inline constexpr std::int64_t kSamplesPerUnit = 6;
inline constexpr std::int64_t kNanosecondsPerUnit = 125'000;

// The sample at or before machine time t.
constexpr std::int64_t sample_at_or_before(Nanoseconds t) {
  const std::int64_t scaled = t * kSamplesPerUnit;
  const std::int64_t q = scaled / kNanosecondsPerUnit;
  return (scaled % kNanosecondsPerUnit < 0) ? q - 1 : q;
}

// The first machine time at or after sample n.
constexpr Nanoseconds time_of_sample(std::int64_t n) {
  const std::int64_t scaled = n * kNanosecondsPerUnit;
  const std::int64_t q = scaled / kSamplesPerUnit;
  return (scaled % kSamplesPerUnit > 0) ? q + 1 : q;
}

// How long n samples last, to the nanosecond below.
constexpr Nanoseconds duration_of_samples(std::int64_t n) {
  return n * kNanosecondsPerSecond / kSampleRate;
}

// True when machine time t lies before sample n.
constexpr bool is_before_sample(Nanoseconds t, std::int64_t n) {
  return t * kSamplesPerUnit < n * kNanosecondsPerUnit;
}

// Position of machine time t in samples, counted from sample `base`, with its fraction.
constexpr double position_from(Nanoseconds t, std::int64_t base) {
  return static_cast<double>(t * kSamplesPerUnit - base * kNanosecondsPerUnit) /
         static_cast<double>(kNanosecondsPerUnit);
}

}  // namespace pc::audio
