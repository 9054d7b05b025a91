#pragma once

#include <string>

#include "copydrill/console/base/text.h"

namespace copydrill {

// A non-negative number in decimal: digits d1 d2 ... (no leading or trailing zeros; none for
// zero), worth d1.d2d3... x 10^exponent.
struct Decimal {
  std::string digits;
  int exponent = 0;

  bool zero() const { return digits.empty(); }
  // The digit standing for 10^power (0 where none is written).
  char digit_at_power(int power) const {
    const int index = exponent - power;
    if (index < 0 || index >= static_cast<int>(digits.size())) return '0';
    return digits[static_cast<std::size_t>(index)];
  }
  friend bool operator==(const Decimal&, const Decimal&) = default;
};

// The exact decimal value of a non-negative float. Every float is a finite binary fraction, so
// its decimal expansion ends. Worked out in 128-bit integers for the floats the programs meet
// (from 2^-44 up to 2^104 in steps of their last bit), by printing otherwise.
Decimal exact_decimal(Real magnitude);

// The same by printing the float's exact value with the C library: slow, but for any float.
Decimal printed_exact_decimal(Real magnitude);

}  // namespace copydrill
