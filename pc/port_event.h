#pragma once

#include <cstdint>

#include "pc/machine_time.h"

namespace pc {

// One write to a timer or speaker port, stamped with the machine time it took effect.
struct PortEvent {
  Nanoseconds time = 0;
  std::uint16_t port = 0;
  std::uint8_t value = 0;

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
