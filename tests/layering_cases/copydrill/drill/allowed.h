#pragma once

// Allowed: the drill over the console, naming the machine only.
#include <pc/machine_time.h>
#include <vector>

#include "copydrill/console/console.h"
#include "pc/machine_fwd.h"
