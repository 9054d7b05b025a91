#pragma once

#include <cstddef>
#include <string_view>

#include "copydrill/console/base/text.h"

namespace copydrill {

struct NumberReading {
  Real value = 0;
  std::size_t end = 0;    // where reading stopped
  bool overflow = false;  // the number is too large for a real (value is then 0)
};

// Reads the number written at `start`: an optional sign, digits with at most one decimal
// point, then, after at least one digit or the point, an exponent ("E" or "e", optional sign,
// digits). Reading stops at the first character that does not fit; nothing read gives 0.
// The value is the real nearest to the decimal number written; one too small for a real is 0.
NumberReading read_number(std::string_view text, std::size_t start = 0);

}  // namespace copydrill
