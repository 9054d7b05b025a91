#pragma once

// A folder the rule does not know yet.
#include "pc/machine.h"
