#pragma once

#include <cstdint>
#include <limits>

namespace pc {

// Machine time: nanoseconds since the machine started.
using Nanoseconds = std::int64_t;

// A deadline that never comes.
inline constexpr Nanoseconds kForever = std::numeric_limits<Nanoseconds>::max();

inline constexpr Nanoseconds kNanosecondsPerSecond = 1'000'000'000;
inline constexpr Nanoseconds kNanosecondsPerMillisecond = 1'000'000;

// Input clock of the programmable interval timer.
inline constexpr std::int64_t kTimerClockHz = 1'193'180;

// The divisor 0 counts 65536: the standard 18.2 Hz clock tick.
inline constexpr std::int64_t kStandardTimerDivisor = 65536;

constexpr Nanoseconds milliseconds(std::int64_t ms) {
  return ms * kNanosecondsPerMillisecond;
}
constexpr Nanoseconds seconds(std::int64_t s) {
  return s * kNanosecondsPerSecond;
}

// Time of `count` timer clock counts, rounded down to the nanosecond.
constexpr Nanoseconds timer_counts_to_nanoseconds(std::int64_t count) {
  // Split to keep the product inside 64 bits for any count.
  const std::int64_t whole_seconds = count / kTimerClockHz;
  const std::int64_t rest = count % kTimerClockHz;
  return whole_seconds * kNanosecondsPerSecond + rest * kNanosecondsPerSecond / kTimerClockHz;
}

}  // namespace pc
