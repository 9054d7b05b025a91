#pragma once

#include <sys/types.h>

namespace pc {

// How often a thread of this process has gone to sleep and been woken (its voluntary context
// switches); -1 when it cannot be read.
long thread_wake_ups(pid_t thread);

}  // namespace pc
