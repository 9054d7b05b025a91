#pragma once

#include <pthread.h>
#include <sched.h>

namespace pc::host {

// Round-robin at the lowest real-time priority: ahead of every ordinary thread when it wakes,
// and the kernel's real-time throttling still keeps a share for them. False where the system
// does not grant it (the thread then stays ordinary).
inline bool make_realtime(pthread_t thread) {
  sched_param parameters{};
  parameters.sched_priority = sched_get_priority_min(SCHED_RR);
  return pthread_setschedparam(thread, SCHED_RR, &parameters) == 0;
}

}  // namespace pc::host
