#include "run/launcher.h"
#include "senddrill/drill/send_drill_program.h"

int main(int argc, char** argv) {
  return run::launch(
      "senddrill", "Morse sending drill", argc, argv,
      [](pc::Machine& machine, history::Recorder& recorder, const run::WeakestSent& weakest_sent) {
        senddrill::SendDrillProgram program(machine, recorder, weakest_sent);
        return program.run();
      });
}
