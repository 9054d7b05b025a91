#pragma once

#include <atomic>
#include <cstdint>

namespace copydrill {

// The one-byte break flag: set by the Ctrl-Break routine at interrupt time, read and cleared by
// whichever main-flow operation reports the break first (the key read or the tone player).
class BreakFlag {
 public:
  void set() { flag_.store(1); }
  // True when the flag was set; clears it, so a break is reported once.
  bool take() { return flag_.exchange(0) != 0; }
  bool is_set() const { return flag_.load() != 0; }

 private:
  std::atomic<std::uint8_t> flag_{0};
};

}  // namespace copydrill
