/*
 * Converts between written durations and machine time with integer arithmetic alone, so no
 * floating-point rounding creeps in. Both directions share one table of units: parsing walks it
 * forwards to match a suffix, formatting backwards to find the largest unit that divides evenly.
 */
#include "pc/sim/duration.h"

#include <array>
#include <limits>

namespace pc {
namespace {

constexpr Nanoseconds kMinute = seconds(60);
constexpr Nanoseconds kHour = 60 * kMinute;

struct Unit {
  std::string_view suffix;
  Nanoseconds length;
  bool long_unit;
};

// "ms" before "m" and "s": the longest suffix wins.
constexpr std::array<Unit, 4> kUnits = {{
    {"ms", kNanosecondsPerMillisecond, false},
    {"s", kNanosecondsPerSecond, false},
    {"m", kMinute, true},
    {"h", kHour, true},
}};

}  // namespace

std::optional<Nanoseconds> parse_duration(std::string_view text, DurationUnits units) {
  const Unit* unit = nullptr;
  for (const Unit& candidate : kUnits) {
    if (!text.ends_with(candidate.suffix)) continue;
    if (candidate.long_unit && units != DurationUnits::up_to_hours) return std::nullopt;
    unit = &candidate;
    break;
  }
  if (unit == nullptr) return std::nullopt;
  text.remove_suffix(unit->suffix.size());
  const auto point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? "" : text.substr(point + 1);
  // Nine digits stay below a billion, so the loop below cannot overflow.
  if (whole.empty() || whole.size() > 9 || fraction.size() > 6) return std::nullopt;
  if (point != std::string_view::npos && fraction.empty()) return std::nullopt;
  Nanoseconds value = 0;
  for (const char c : whole) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  constexpr Nanoseconds kMax = std::numeric_limits<Nanoseconds>::max();
  // Dividing the limit keeps the check itself from overflowing.
  if (value > kMax / unit->length) return std::nullopt;
  Nanoseconds result = value * unit->length;
  Nanoseconds scale = unit->length;
  for (const char c : fraction) {
    if (c < '0' || c > '9') return std::nullopt;
    // Each digit is worth a tenth of the one before: "1.5s" adds 5 times 100 000 000 to 1 000 000
    // 000.
    scale /= 10;
    const Nanoseconds part = (c - '0') * scale;
    if (result > kMax - part) return std::nullopt;
    result += part;
  }
  return result;
}

std::string format_duration(Nanoseconds duration) {
  // From hours down to milliseconds; zero divides evenly at once and gives "0h".
  for (auto unit = kUnits.rbegin(); unit != kUnits.rend(); ++unit) {
    if (duration % unit->length == 0) {
      return std::to_string(duration / unit->length) + std::string(unit->suffix);
    }
  }
  // The added second puts a 1 in front that preserves leading zeros: a rest of 1000 ns becomes
  // "1000001000", and the six characters after the 1 give "000001".
  std::string fraction = std::to_string(duration % kNanosecondsPerSecond + kNanosecondsPerSecond);
  fraction = fraction.substr(1, fraction.find_last_not_of('0'));
  return std::to_string(duration / kNanosecondsPerSecond) + "." + fraction + "s";
}

}  // namespace pc
