#pragma once

#include "copydrill/console/base/text.h"

namespace copydrill {

// The standard number form, without the space that follows it: a sign place (blank or "-"),
// then at most 7 significant digits, rounded half up from the real's exact value: " 12", "-3",
// " .5", " 1234567", " 1.234568E+07", " 1.2E-07". The value must be finite.
Text standard_number_text(Real value);

// The fixed form "####.##": 7 characters when the sign and the integer digits fit in 4
// positions ("   1.50", "  -0.50"); "%" and the number when they need 5 to 8 ("%12345.68");
// "%" and the standard exponent form beyond that ("%1.234568E+08"). The value must be finite.
Text fixed_number_text(Real value);

}  // namespace copydrill
