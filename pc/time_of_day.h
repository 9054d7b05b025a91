#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/machine_time.h"

namespace pc {

// Time of day as the operating system reports it, to the hundredth of a second.
struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;

  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;

  std::int64_t total_hundredths() const;
  static TimeOfDay from_hundredths(std::int64_t hundredths);  // wraps at midnight
  // The clock `elapsed` after this one, wrapping at midnight.
  TimeOfDay after(Nanoseconds elapsed) const;

  // "HH:MM:SS.hh" (the hundredths optional); nullopt when malformed or out of range.
  static std::optional<TimeOfDay> parse(std::string_view text);
  std::string to_string() const;  // "HH:MM:SS.hh"
};

}  // namespace pc
