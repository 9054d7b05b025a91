#pragma once

#include <cstdint>

#include "pc/machine_time.h"

namespace pc {

// One write to a timer or speaker port, stamped with the machine time it took effect.
struct PortEvent {
  Nanoseconds time = 0;
  std::uint16_t port = 0;
  std::uint8_t value = 0;
  // Written the moment it happened (a key's tone), by a flow that writes nothing stamped
  // before it later: a sound output may play it at once instead of behind the window that
  // absorbs late wake-ups (see Machine::out_heard_now).
  bool heard_now = false;

  friend bool operator==(const PortEvent&, const PortEvent&) = default;
};

// Receives every timer and speaker port write. Called from whichever flow wrote the port
// (main flow or interrupt), with the machine's port lock held: keep it short and never call
// back into the machine.
class PortListener {
 public:
  virtual ~PortListener() = default;
  virtual void on_port_write(const PortEvent& event) = 0;
};

}  // namespace pc
