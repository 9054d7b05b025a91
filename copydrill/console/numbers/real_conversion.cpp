#include "copydrill/console/numbers/real_conversion.h"

#include <cmath>

namespace copydrill {

int to_integer(Real value, const Where& where) {
  // std::round on a float rounds halves away from zero, in float.
  const Real rounded = std::round(value);
  if (!(rounded >= static_cast<Real>(kSmallestInteger) &&
        rounded <= static_cast<Real>(kLargestInteger))) {
    fail(ErrorKind::overflow, where);
  }
  return static_cast<int>(rounded);
}

Real integer_part(Real value) {
  return std::floor(value);
}

}  // namespace copydrill
