#pragma once

#include "pc/machine.h"

namespace grouptrainer {

// The group trainer, as one object over a machine.
class GroupTrainerProgram {
 public:
  explicit GroupTrainerProgram(pc::Machine& machine) : machine_(machine) {}
  // Runs the program from start to end; returns its exit status.
  int run();

 private:
  pc::Machine& machine_;
};

}  // namespace grouptrainer
