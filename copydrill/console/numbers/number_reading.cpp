#include "copydrill/console/numbers/number_reading.h"

#include <charconv>
#include <string>

namespace copydrill {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// Exponents beyond this are out of any real's range whatever the digits; saturating keeps a
// long run of exponent digits from overflowing the count.
constexpr int kExponentLimit = 100000;

}  // namespace

NumberReading read_number(std::string_view text, std::size_t start) {
  std::size_t p = start;
  const auto at = [&](std::size_t i) { return i < text.size() ? text[i] : '\0'; };

  bool negative = false;
  if (at(p) == '+' || at(p) == '-') {
    negative = at(p) == '-';
    ++p;
  }
  std::string integer_digits;
  std::string fraction_digits;
  while (is_digit(at(p))) integer_digits += text[p++];
  bool point = false;
  if (at(p) == '.') {
    point = true;
    ++p;
    while (is_digit(at(p))) fraction_digits += text[p++];
  }
  int exponent = 0;
  const bool mantissa = point || !integer_digits.empty();
  if (mantissa && (at(p) == 'E' || at(p) == 'e')) {
    ++p;
    bool exponent_negative = false;
    if (at(p) == '+' || at(p) == '-') {
      exponent_negative = at(p) == '-';
      ++p;
    }
    while (is_digit(at(p))) {
      if (exponent < kExponentLimit) exponent = exponent * 10 + (text[p] - '0');
      ++p;
    }
    if (exponent_negative) exponent = -exponent;
  }

  NumberReading reading;
  reading.end = p;
  const std::string digits = integer_digits + fraction_digits;
  const std::size_t first_nonzero = digits.find_first_not_of('0');
  if (first_nonzero == std::string::npos) return reading;  // no digits, or all zeros

  // Power of ten of the leading significant digit, to tell overflow from underflow.
  const long long leading_power = static_cast<long long>(integer_digits.size()) -
                                  static_cast<long long>(first_nonzero) - 1 + exponent;
  const std::string normal = digits.substr(first_nonzero) + "e" +
                             std::to_string(exponent - static_cast<int>(fraction_digits.size()));
  float magnitude = 0;
  const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), magnitude);
  if (result.ec == std::errc::result_out_of_range) {
    if (leading_power > 0) {
      reading.overflow = true;
      return reading;
    }
    magnitude = 0;
  }
  reading.value = negative ? -magnitude : magnitude;
  return reading;
}

}  // namespace copydrill
