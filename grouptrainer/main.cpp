#include "grouptrainer/trainer/group_trainer_program.h"
#include "pc/run/launcher.h"

int main(int argc, char** argv) {
  return pc::launch("grouptrainer", argc, argv, [](pc::Machine& machine) {
    grouptrainer::GroupTrainerProgram program(machine);
    return program.run();
  });
}
