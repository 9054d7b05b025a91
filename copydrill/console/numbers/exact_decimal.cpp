#include "copydrill/console/numbers/exact_decimal.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace copydrill {
namespace {

__extension__ using Wide = unsigned __int128;

// m x 5^k fits 128 bits for a 24-bit m up to k = 44.
constexpr int kLargestFivePower = 44;
constexpr int kLargestTwoPower = 104;

Decimal from_integer(Wide value, int decimal_places) {
  // In pieces of 19 digits, so the digits come from 64-bit divisions.
  constexpr std::uint64_t kPiece = 10'000'000'000'000'000'000u;
  std::uint64_t pieces[3] = {};
  int count = 0;
  // Most values fit 64 bits, where dividing costs a fraction of the 128-bit library call.
  while (value >> 64 != 0) {
    pieces[count++] = static_cast<std::uint64_t>(value % kPiece);
    value /= kPiece;
  }
  auto rest = static_cast<std::uint64_t>(value);
  do {
    pieces[count++] = rest % kPiece;
    rest /= kPiece;
  } while (rest != 0);
  // The digits into a buffer first, the string made once.
  char text[3 * 19];
  int length = 0;
  for (int i = count - 1; i >= 0; --i) {
    char digits[20];
    int n = 0;
    for (std::uint64_t piece = pieces[i]; piece != 0 || (i < count - 1 && n < 19); piece /= 10) {
      digits[n++] = static_cast<char>('0' + piece % 10);
    }
    while (n > 0) text[length++] = digits[--n];
  }
  Decimal decimal;
  decimal.exponent = length - 1 - decimal_places;
  while (length > 0 && text[length - 1] == '0') --length;
  decimal.digits.assign(text, static_cast<std::size_t>(length));
  return decimal;
}

}  // namespace

Decimal printed_exact_decimal(Real magnitude) {
  char text[160];
  // Widening to double is exact and only feeds the printing.
  std::snprintf(text, sizeof text, "%.120e", static_cast<double>(magnitude));
  Decimal decimal;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') decimal.digits.push_back(*p);
  }
  decimal.exponent = std::atoi(p + 1);
  while (!decimal.digits.empty() && decimal.digits.back() == '0') decimal.digits.pop_back();
  if (!decimal.digits.empty() && decimal.digits.front() == '0') decimal.digits.clear();
  return decimal;
}

Decimal exact_decimal(Real magnitude) {
  if (magnitude == 0) return {};
  int power = 0;
  const float fraction = std::frexp(magnitude, &power);  // magnitude = fraction x 2^power
  // magnitude = whole x 2^(power - 24), whole a 24-bit integer.
  const auto whole = static_cast<std::uint32_t>(std::ldexp(fraction, 24));
  const int two_power = power - 24;
  if (two_power >= 0 && two_power <= kLargestTwoPower) {
    return from_integer(static_cast<Wide>(whole) << two_power, 0);
  }
  if (two_power < 0 && -two_power <= kLargestFivePower) {
    // whole / 2^k = whole x 5^k / 10^k.
    Wide value = whole;
    for (int k = 0; k < -two_power; ++k) value *= 5;
    return from_integer(value, -two_power);
  }
  return printed_exact_decimal(magnitude);
}

}  // namespace copydrill
