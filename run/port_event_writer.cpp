/*
 * Formats each port event as one JSON line under a lock, so concurrent writers cannot interleave.
 */
#include "run/port_event_writer.h"

namespace run {

void PortEventWriter::on_port_write(const pc::PortEvent& event) {
  std::lock_guard lock(mutex_);
  out_ << "{\"t_ns\": " << event.time << ", \"port\": " << event.port
       << ", \"value\": " << static_cast<int>(event.value) << "}\n";
}

}  // namespace run
