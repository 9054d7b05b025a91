#pragma once

// The title reaching past the console to the machine.
#include "pc/video.h"
