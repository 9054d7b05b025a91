#pragma once

// The screen reaching up to the keyboard above it.
#include "copydrill/console/input/key_reader.h"
