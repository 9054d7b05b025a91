#pragma once

#include <string>

namespace copydrill {

// The program's texts: length-counted bytes, any value (0 included) allowed.
using Text = std::string;

// The program's numbers are single-precision reals.
using Real = float;

}  // namespace copydrill
