/*
 * Rounds a clock reading on its hundredths, carries upwards from the seconds, then writes each
 * field as two digits.
 */
#include "copydrill/console/program/clock_text.h"

namespace copydrill {

Text time_of_day_text(const pc::TimeOfDay& time) {
  int hours = time.hours;
  int minutes = time.minutes;
  int seconds = time.seconds;
  if (time.hundredths >= 50) ++seconds;
  // One subtraction is enough, as rounding adds at most 1: 59 becomes 60, then 0 with a carry.
  if (seconds >= 60) {
    seconds -= 60;
    ++minutes;
  }
  if (minutes >= 60) {
    minutes -= 60;
    ++hours;
  }
  if (hours >= 24) hours -= 24;
  const auto two_digits = [](int value) {
    return Text{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
  };
  return two_digits(hours) + ":" + two_digits(minutes) + ":" + two_digits(seconds);
}

}  // namespace copydrill
