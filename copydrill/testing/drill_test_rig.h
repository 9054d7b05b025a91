#pragma once

// For tests: the drill's parts over a simulated machine that logs the speaker.

#include <string>

#include "copydrill/drill/drill_parts.h"
#include "copydrill/testing/speaker_trace.h"
#include "pc/run/key_script.h"
#include "pc/sim/sim_machine.h"
#include "pc/testing/port_event_log.h"

namespace copydrill {

struct DrillRig {
  explicit DrillRig(const pc::MachineConfig& config = {}) : machine(config) {
    machine.add_port_listener(&log);
  }
  ~DrillRig() { machine.remove_port_listener(&log); }

  // Row (from 1) as text, trailing blanks dropped.
  std::string row_text(int row) const {
    std::string text;
    for (int column = 0; column < machine.video().columns(); ++column) {
      text += static_cast<char>(machine.video().read_cell(row - 1, column).character);
    }
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // Text at row, column (from 1), `length` characters.
  std::string text_at(int row, int column, std::size_t length) const {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      text += static_cast<char>(
          machine.video().read_cell(row - 1, column - 1 + static_cast<int>(i)).character);
    }
    return text;
  }
  std::uint8_t attribute_at(int row, int column) const {
    return machine.video().read_cell(row - 1, column - 1).attribute;
  }
  void type(const std::string& script) {
    machine.load_script(std::get<pc::KeyScript>(pc::parse_key_script(script)));
  }
  // The character table as a round loads it, after the title has set its vertex count.
  void load_table() {
    parts.title.set_up();
    load_character_table(parts.table, parts.console, parts.title);
  }
  ToneList tones() const { return sounded_tones(log.events()); }

  pc::sim::SimMachine machine;
  pc::PortEventLog log;
  DrillParts parts{machine};
};

}  // namespace copydrill
