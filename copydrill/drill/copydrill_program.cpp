#include "copydrill/drill/copydrill_program.h"

namespace copydrill {

int CopyDrillProgram::run() {
  // Start and end only: the console, the tone player and the drill build on this.
  machine_.video().set_mode(machine_.video().mode());
  return 0;
}

}  // namespace copydrill
