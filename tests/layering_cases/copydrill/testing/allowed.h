#pragma once

// Allowed: test scaffolding may use any machine.
#include "pc/sim/sim_machine.h"
