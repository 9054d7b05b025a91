/*
 * Sets a simulated machine up for a unit test and reads its text screen back. Construction hooks a
 * port log and a time limit into the base machine, whose run ends through on_time_limit() when the
 * limit is reached. Screen reads go cell by cell through video(), so they show the contents at the
 * time of the call.
 */
#include "pc/sim/testing/test_machine.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <variant>

#include "pc/sim/duration.h"

namespace pc::sim {

TestMachine::TestMachine(const MachineConfig& config) : SimMachine(config) {
  add_port_listener(&port_log_);
  set_time_limit(kTimeLimit);
}

TestMachine::~TestMachine() {
  // The log is a member and is destroyed before the base class, so the base must let go of it
  // here.
  remove_port_listener(&port_log_);
}

void TestMachine::on_time_limit() {
  ADD_FAILURE() << "the run went on past its time limit, " << format_duration(now())
                << " of virtual time: it would never have ended";
}

void TestMachine::type(std::string_view script) {
  try {
    load_script(parse_key_script(script));
  } catch (const KeyScriptError& error) {
    throw std::invalid_argument("key script \"" + std::string(script) + "\" " + error.what());
  }
}

std::string TestMachine::row_text(int row) const {
  const std::string text = text_at(row, 0, static_cast<std::size_t>(video().columns()));
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is empty.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

std::string TestMachine::text_at(int row, int column, std::size_t length) const {
  std::string text;
  for (std::size_t i = 0; i < length; ++i) {
    text += static_cast<char>(video().read_cell(row, column + static_cast<int>(i)).character);
  }
  return text;
}

std::uint8_t TestMachine::attribute_at(int row, int column) const {
  return video().read_cell(row, column).attribute;
}

}  // namespace pc::sim
