#pragma once

// For tests: the drill's parts over the simulated test machine, which logs the speaker.

#include <string>

#include "copydrill/drill/drill_parts.h"
#include "copydrill/testing/speaker_trace.h"
#include "pc/sim/testing/test_machine.h"

namespace copydrill {

struct DrillRig {
  explicit DrillRig(const pc::MachineConfig& config = {}) : machine(config) {}

  // The character table as a round loads it, after the title has set its vertex count.
  void load_table() {
    parts.title.set_up();
    load_character_table(parts.table, parts.console, parts.title);
  }
  ToneList tones() const { return sounded_tones(machine.port_log().events()); }

  pc::sim::TestMachine machine;
  DrillParts parts{machine};
};

}  // namespace copydrill
