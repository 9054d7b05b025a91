#pragma once

#include "history/drill_log.h"
#include "pc/machine_fwd.h"

namespace copydrill {

// The copying drill, as one object over a machine; what is drilled goes to `log`.
class CopyDrillProgram {
 public:
  explicit CopyDrillProgram(pc::Machine& machine, history::DrillLog log = history::DrillLog())
      : machine_(machine), log_(log) {}
  // Runs the program from start to end; returns its exit status.
  int run();

 private:
  pc::Machine& machine_;
  history::DrillLog log_;
};

}  // namespace copydrill
