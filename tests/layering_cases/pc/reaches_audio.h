#pragma once

// The machine on a layer above it.
#include "pc/audio/speaker_model.h"
