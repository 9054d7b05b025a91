/*
 * Starts the trainer through the launcher, which supplies the machine and the recorder that the
 * program is built with.
 */
#include "grouptrainer/trainer/group_trainer_program.h"
#include "pc/run/launcher.h"

int main(int argc, char** argv) {
  return pc::launch(
      "grouptrainer", argc, argv, [](pc::Machine& machine, history::Recorder* recorder) {
        grouptrainer::GroupTrainerProgram program(machine, history::TrainerLog(recorder));
        return program.run();
      });
}
