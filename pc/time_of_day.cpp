/*
 * Converts a clock time to and from hundredths of a second since midnight, so that adding elapsed
 * time is one integer sum, wrapped at a day. The text form has fixed positions, and what
 * to_string() writes for an in-range time parse() reads back.
 */
#include "pc/time_of_day.h"

#include <cstdio>

namespace pc {
namespace {

constexpr std::int64_t kHundredthsPerDay = 24LL * 60 * 60 * 100;

// Reads exactly `digits` decimal digits at text[pos].
std::optional<int> read_digits(std::string_view text, std::size_t pos, std::size_t digits) {
  if (pos + digits > text.size()) return std::nullopt;
  int value = 0;
  for (std::size_t i = pos; i < pos + digits; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

}  // namespace

std::int64_t TimeOfDay::total_hundredths() const {
  return ((static_cast<std::int64_t>(hours) * 60 + minutes) * 60 + seconds) * 100 + hundredths;
}

TimeOfDay TimeOfDay::from_hundredths(std::int64_t hundredths) {
  std::int64_t h = hundredths % kHundredthsPerDay;
  // The remainder of a negative count is negative or 0: -1 becomes 8639999, which splits into
  // 23:59:59.99.
  if (h < 0) h += kHundredthsPerDay;
  TimeOfDay t;
  t.hundredths = static_cast<int>(h % 100);
  h /= 100;
  t.seconds = static_cast<int>(h % 60);
  h /= 60;
  t.minutes = static_cast<int>(h % 60);
  t.hours = static_cast<int>(h / 60);
  return t;
}

TimeOfDay TimeOfDay::after(Nanoseconds elapsed) const {
  // One hundredth is 10 ms; the division drops the rest, so 25 ms adds 2.
  return from_hundredths(total_hundredths() + elapsed / (10 * kNanosecondsPerMillisecond));
}

std::optional<TimeOfDay> TimeOfDay::parse(std::string_view text) {
  if (text.size() != 8 && text.size() != 11) return std::nullopt;
  // The length test comes first, so these positions exist.
  if (text[2] != ':' || text[5] != ':' || (text.size() == 11 && text[8] != '.'))
    return std::nullopt;
  const auto h = read_digits(text, 0, 2);
  const auto m = read_digits(text, 3, 2);
  const auto s = read_digits(text, 6, 2);
  const auto c = text.size() == 11 ? read_digits(text, 9, 2) : std::optional<int>(0);
  // Two digits cannot exceed 99, so the hundredths need no range test.
  if (!h || !m || !s || !c || *h > 23 || *m > 59 || *s > 59) return std::nullopt;
  return TimeOfDay{*h, *m, *s, *c};
}

std::string TimeOfDay::to_string() const {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d.%02d", hours, minutes, seconds, hundredths);
  return text;
}

}  // namespace pc
