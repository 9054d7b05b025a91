#pragma once

#include "copydrill/console/base/text.h"
#include "pc/time_of_day.h"

namespace copydrill {

// "HH:MM:SS", rounded to the nearest second: 50 hundredths or more add a second, carrying into
// the minutes and hours. A carry past 23:59:59 gives "00:00:00".
Text time_of_day_text(const pc::TimeOfDay& time);

}  // namespace copydrill
