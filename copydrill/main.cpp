#include "copydrill/drill/copydrill_program.h"
#include "run/launcher.h"

int main(int argc, char** argv) {
  return run::launch("copydrill", "Morse copying drill", argc, argv,
                     [](pc::Machine& machine, history::Recorder& recorder) {
                       copydrill::CopyDrillProgram program(machine, history::DrillLog(recorder));
                       return program.run();
                     });
}
