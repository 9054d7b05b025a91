#pragma once

// Allowed: a front end on the machine, the signals and the pixel parts it shares.
#include "pc/front_end.h"
#include "pc/host/signals/process_signals.h"
#include "pc/pixels/screen_rasterizer.h"
