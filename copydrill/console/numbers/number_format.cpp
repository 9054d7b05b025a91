/*
 * Turns a real into text in either a free or a fixed layout. Both start from the exact decimal
 * digits of the magnitude, round them in decimal and only then place the point, so a tie is judged
 * on the value the float really holds. The sign is handled apart from the digits, and the exponent
 * form is shared by both layouts for numbers too long to write plainly.
 */
#include "copydrill/console/numbers/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "copydrill/console/numbers/exact_decimal.h"

namespace copydrill {
namespace {

// Keeps the first `keep` significant digits, rounding half up on the digits dropped.
Decimal round_half_up(Decimal decimal, int keep) {
  if (decimal.zero() || keep >= static_cast<int>(decimal.digits.size())) return decimal;
  // A negative count means the number lies wholly below the first dropped place, so it rounds to
  // zero: 0.0009 to hundredths has exponent -4 and keep -1.
  if (keep < 0) return {};
  const bool up = decimal.digits[static_cast<std::size_t>(keep)] >= '5';
  decimal.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    // The carry runs left over nines: 9999.996 kept to 6 digits turns 999999 into 000000, and the
    // 1 put in front raises the exponent from 3 to 4.
    int i = keep - 1;
    while (i >= 0 && decimal.digits[static_cast<std::size_t>(i)] == '9') {
      decimal.digits[static_cast<std::size_t>(i)] = '0';
      --i;
    }
    if (i >= 0) {
      ++decimal.digits[static_cast<std::size_t>(i)];
    } else {
      // Also reached with keep 0, when no digit is left: 0.009 to hundredths becomes a lone 1 with
      // exponent -2, which is 0.01.
      decimal.digits.insert(decimal.digits.begin(), '1');
      ++decimal.exponent;
    }
  }
  while (!decimal.digits.empty() && decimal.digits.back() == '0') decimal.digits.pop_back();
  return decimal;
}

// "d.dddE+XX" or "dE-XX" of a non-zero decimal.
std::string exponent_form(const Decimal& decimal) {
  std::string text(1, decimal.digits.front());
  if (decimal.digits.size() > 1) {
    text += '.';
    text.append(decimal.digits, 1);
  }
  const int magnitude = std::abs(decimal.exponent);
  text += decimal.exponent < 0 ? "E-" : "E+";
  if (magnitude < 10) text += '0';
  text += std::to_string(magnitude);
  return text;
}

constexpr int kSignificantDigits = 7;

}  // namespace

Text standard_number_text(Real value) {
  const Decimal decimal = round_half_up(exact_decimal(std::fabs(value)), kSignificantDigits);
  if (decimal.zero()) return " 0";
  Text text = value < 0 ? "-" : " ";

  const int digit_count = static_cast<int>(decimal.digits.size());
  // Counts the decimals a plain layout would need. 1.2E-07 has 2 digits and exponent -7, so 2 - 1
  // + 7 = 8 is too many and it takes the exponent form; 1E-07 needs 7 and stays plain.
  const int places_after_point = digit_count - 1 - decimal.exponent;
  if (decimal.exponent >= kSignificantDigits || places_after_point > kSignificantDigits) {
    return text + exponent_form(decimal);
  }
  // Below 1 no digit is written before the point, hence " .5"; digit_at_power supplies the zeros
  // that were trimmed from the digits.
  if (decimal.exponent >= 0) {
    for (int power = decimal.exponent; power >= 0; --power) text += decimal.digit_at_power(power);
  }
  if (places_after_point > 0) {
    text += '.';
    for (int power = -1; power >= -places_after_point; --power) {
      text += decimal.digit_at_power(power);
    }
  }
  return text;
}

Text fixed_number_text(Real value) {
  const Decimal exact = exact_decimal(std::fabs(value));
  // Keep the digits down to the hundredths.
  const Decimal decimal = round_half_up(exact, exact.exponent + 3);
  // Decided after rounding, so -0.001 gives "0.00" without a minus.
  const bool negative = value < 0 && !decimal.zero();

  std::string integer_digits;
  if (decimal.zero() || decimal.exponent < 0) {
    integer_digits = "0";
  } else {
    for (int power = decimal.exponent; power >= 0; --power) {
      integer_digits += decimal.digit_at_power(power);
    }
  }
  const std::string sign = negative ? "-" : "";
  const std::size_t positions = sign.size() + integer_digits.size();
  if (positions > 8) {
    // Rounds the exact digits again, not the hundredths result, so the number is never rounded
    // twice.
    return "%" + sign + exponent_form(round_half_up(exact, kSignificantDigits));
  }
  std::string text =
      sign + integer_digits + "." + decimal.digit_at_power(-1) + decimal.digit_at_power(-2);
  if (positions > 4) return "%" + text;
  // 1.5 uses one position, so 3 blanks and "1.50" make 7 characters.
  return std::string(4 - positions, ' ') + text;
}

}  // namespace copydrill
