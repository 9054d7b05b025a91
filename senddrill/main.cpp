#include "run/launcher.h"
#include "senddrill/drill/send_drill_program.h"

int main(int argc, char** argv) {
  return run::launch("senddrill", "Morse sending drill", argc, argv,
                     [](pc::Machine& machine, history::Recorder& recorder) {
                       senddrill::SendDrillProgram program(machine, recorder);
                       return program.run();
                     });
}
