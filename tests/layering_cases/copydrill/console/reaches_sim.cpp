// A console built on one concrete machine instead of the machine interface.
#include "pc/sim/sim_machine.h"
