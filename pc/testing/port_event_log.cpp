/*
 * Appends port events in arrival order under one mutex; events() returns a copy, so later writes
 * or clear() leave it unchanged.
 */
#include "pc/testing/port_event_log.h"

namespace pc {

void PortEventLog::on_port_write(const PortEvent& event) {
  std::lock_guard lock(mutex_);
  events_.push_back(event);
}

std::vector<PortEvent> PortEventLog::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void PortEventLog::clear() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

}  // namespace pc
