#pragma once

#include <mutex>
#include <ostream>

#include "pc/port_event.h"

namespace run {

// Writes every port event as a JSON line {"t_ns": time, "port": number, "value": byte}.
class PortEventWriter : public pc::PortListener {
 public:
  explicit PortEventWriter(std::ostream& out) : out_(out) {}
  void on_port_write(const pc::PortEvent& event) override;

 private:
  std::mutex mutex_;
  std::ostream& out_;
};

}  // namespace run
