#pragma once

// The machine reaching up to what composes the runs.
#include "run/launcher.h"
