/*
 * Hands run::launch two key options and a function that builds and runs the drill, all sharing one
 * KeyPlaces: the options' callbacks write the chosen keys into it and the program is built from
 * it.
 */
#include "run/launcher.h"
#include "senddrill/drill/send_drill_program.h"

int main(int argc, char** argv) {
  // The callbacks hold this by reference, so it must live until launch returns.
  senddrill::KeyPlaces keys;
  const std::vector<run::ProgramOption> options = {
      {"--straight-key", "K", "KEY",
       "the straight key K: Space (default), LCtrl, RCtrl, LShift,\n"
       "RShift, LAlt, RAlt or a character's key",
       [&keys](const std::string& value) { senddrill::set_straight_key(keys, value); }},
      {"--paddles", "D,D", "DOT,DASH",
       "the dot and the dash paddle, two keys named as for\n"
       "--straight-key (default LCtrl,RCtrl)",
       [&keys](const std::string& value) { senddrill::set_paddles(keys, value); }},
  };
  return run::launch(
      "senddrill", "Morse sending drill", argc, argv,
      [&keys](pc::Machine& machine, history::Recorder& recorder,
              const run::WeakestSent& weakest_sent) {
        senddrill::SendDrillProgram program(machine, recorder, weakest_sent, keys);
        return program.run();
      },
      options);
}
