#pragma once

#include "copydrill/drill/drill_parts.h"
#include "history/drill_log.h"
#include "pc/machine_fwd.h"

namespace copydrill {

// The copying drill, as one object over a machine; what is drilled goes to `log`, and the
// course, when one is chosen, draws the characters.
class CopyDrillProgram {
 public:
  explicit CopyDrillProgram(pc::Machine& machine, history::DrillLog log = history::DrillLog(),
                            CourseChoice course = {})
      : machine_(machine), log_(log), course_(course) {}
  // Runs the program from start to end; returns its exit status.
  int run();

 private:
  pc::Machine& machine_;
  history::DrillLog log_;
  CourseChoice course_;
};

}  // namespace copydrill
