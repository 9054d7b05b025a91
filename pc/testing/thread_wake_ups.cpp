/*
 * Scans the thread's status file in Linux's /proc for one counter.
 */
#include "pc/testing/thread_wake_ups.h"

#include <fstream>
#include <string>

namespace pc {

long thread_wake_ups(pid_t thread) {
  std::ifstream status("/proc/self/task/" + std::to_string(thread) + "/status");
  const std::string key = "voluntary_ctxt_switches:";
  for (std::string line; std::getline(status, line);) {
    // Matching only at the line's start passes over nonvoluntary_ctxt_switches.
    if (line.starts_with(key)) return std::stol(line.substr(key.size()));
  }
  return -1;
}

}  // namespace pc
