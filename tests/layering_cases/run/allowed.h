#pragma once

// Allowed: the composition root on every part it composes.
#include "history/file_recorder.h"
#include "pc/host/window/window_session.h"
#include "pc/page/page_session.h"
#include "pc/sim/sim_machine.h"
