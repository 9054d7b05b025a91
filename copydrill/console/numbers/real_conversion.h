#pragma once

#include "copydrill/console/base/fatal_place.h"
#include "copydrill/console/base/text.h"

namespace copydrill {

inline constexpr int kSmallestInteger = -32768;
inline constexpr int kLargestInteger = 32767;

// The integer a service takes from a real: the nearest one, halves away from zero. Outside
// -32768 to 32767 (or not a number at all) it is the fatal error "Overflow".
int to_integer(Real value, const Where& where = Where::current());

// The integer part: the largest integer not above the real (so -2.5 gives -3).
Real integer_part(Real value);

}  // namespace copydrill
