#pragma once

#include "pc/machine_fwd.h"

namespace copydrill {

// The copying drill, as one object over a machine.
class CopyDrillProgram {
 public:
  explicit CopyDrillProgram(pc::Machine& machine) : machine_(machine) {}
  // Runs the program from start to end; returns its exit status.
  int run();

 private:
  pc::Machine& machine_;
};

}  // namespace copydrill
