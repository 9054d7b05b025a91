#include "grouptrainer/trainer/group_trainer_program.h"

namespace grouptrainer {

int GroupTrainerProgram::run() {
  // Start and end only: the console and the trainer build on this.
  (void)machine_;
  return 0;
}

}  // namespace grouptrainer
