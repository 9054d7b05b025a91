#pragma once

#include <mutex>
#include <vector>

#include "pc/port_event.h"

namespace pc {

// Keeps every port event it hears, for tests and for writing out after a run.
class PortEventLog : public PortListener {
 public:
  void on_port_write(const PortEvent& event) override;
  std::vector<PortEvent> events() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<PortEvent> events_;
};

}  // namespace pc
