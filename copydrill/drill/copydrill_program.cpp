#include "copydrill/drill/copydrill_program.h"

#include "copydrill/console/break_flag.h"
#include "copydrill/console/console.h"
#include "copydrill/console/tone_output.h"

namespace copydrill {
namespace {

// Stands in for the tone player until it is wired in: the skeleton sounds nothing.
class NoToneOutput final : public ToneOutput {
 public:
  void queue_tone(int, int) override {}
  void stop_sound() override {}
};

}  // namespace

int CopyDrillProgram::run() {
  BreakFlag break_flag;
  NoToneOutput tone;
  Console console(machine_, tone, break_flag);
  return console.run_program([&] {
    console.hide_key_line();
    console.blank_function_keys();
    // The title and the rounds come here.
  });
}

}  // namespace copydrill
