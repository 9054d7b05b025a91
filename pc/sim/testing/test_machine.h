#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pc/sim/sim_machine.h"
#include "pc/testing/port_event_log.h"

namespace pc::sim {

// The simulated machine as unit tests drive and read it: key scripts typed, the text screen read
// back, every port write logged. Rows and columns count from 0, as the video memory does.
//
// A run that goes on past its time limit (kTimeLimit of virtual time unless the test sets a
// longer one) is a runaway, a program waiting for an answer that never comes, say: it is ended
// there, and the test fails saying so.
class TestMachine : public SimMachine {
 public:
  static constexpr Nanoseconds kTimeLimit = seconds(3600);

  explicit TestMachine(const MachineConfig& config = {});
  ~TestMachine() override;
  TestMachine(const TestMachine&) = delete;
  TestMachine& operator=(const TestMachine&) = delete;

  // Types a key script from now on; a malformed script throws std::invalid_argument.
  void type(std::string_view script);

  // The characters of a text row, trailing blanks dropped.
  std::string row_text(int row) const;
  // `length` characters from row, column.
  std::string text_at(int row, int column, std::size_t length) const;
  std::uint8_t attribute_at(int row, int column) const;

  PortEventLog& port_log() { return port_log_; }
  const PortEventLog& port_log() const { return port_log_; }

 protected:
  void on_time_limit() override;

 private:
  PortEventLog port_log_;
};

}  // namespace pc::sim
