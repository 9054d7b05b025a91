// Allowed: a test may use any machine.
#include "pc/sim/sim_machine.h"
