#include "copydrill/drill/copydrill_program.h"

#include "copydrill/console/break_flag.h"
#include "copydrill/console/console.h"
#include "copydrill/sound/tone_player.h"

namespace copydrill {

int CopyDrillProgram::run() {
  BreakFlag break_flag;
  TonePlayer tone(machine_, break_flag);
  Console console(machine_, tone, break_flag);
  return console.run_program([&] {
    console.hide_key_line();
    console.blank_function_keys();
    // The title and the rounds come here.
  });
}

}  // namespace copydrill
