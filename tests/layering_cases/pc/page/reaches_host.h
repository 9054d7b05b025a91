#pragma once

// The page on the Linux machine.
#include "pc/host/host_machine.h"
