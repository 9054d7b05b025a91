#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pc/machine_time.h"

namespace pc {

// Which units a duration may be written in.
enum class DurationUnits {
  seconds,      // "500ms", "2s", "1.5s"
  up_to_hours,  // also "90m", "100h", "1.5h"
};

// A duration written as digits (up to 9), an optional fraction (up to 6 digits) and a unit;
// nothing when it is malformed or does not fit in machine time.
std::optional<Nanoseconds> parse_duration(std::string_view text, DurationUnits units);

// In the largest unit that holds it whole, as parse_duration(.., up_to_hours) reads it back:
// "100h", "90m", "1500ms", "1.000001s".
std::string format_duration(Nanoseconds duration);

}  // namespace pc
