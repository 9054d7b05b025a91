// The picture a page should show when a run ends: the program on the simulator typing a key
// script, its last screen through the native build's rasteriser at the blink phase of the run's
// last instant, as 640 x 400 RGBA.
//   page_picture copydrill|grouptrainer|senddrill SCRIPT CLOCK OUT_FILE
#include <fstream>
#include <iostream>
#include <string>

#include "copydrill/drill/copydrill_program.h"
#include "grouptrainer/trainer/group_trainer_program.h"
#include "history/recorder.h"
#include "pc/pixels/cp437_font.h"
#include "pc/pixels/screen_rasterizer.h"
#include "pc/sim/key_script.h"
#include "pc/sim/sim_machine.h"
#include "senddrill/drill/send_drill_program.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr << "usage: page_picture copydrill|grouptrainer|senddrill SCRIPT CLOCK OUT_FILE\n";
    return 2;
  }
  const std::string program = argv[1];
  const auto clock = pc::TimeOfDay::parse(argv[3]);
  if (!clock) {
    std::cerr << "page_picture: bad clock\n";
    return 2;
  }
  pc::MachineConfig config;
  config.clock_at_start = *clock;
  pc::sim::SimMachine machine(config);
  machine.load_script(pc::parse_key_script(argv[2]));  // a bad script ends it, saying why
  try {
    if (program == "copydrill") {
      copydrill::CopyDrillProgram(machine).run();
    } else if (program == "senddrill") {
      history::NullRecorder recorder;
      senddrill::SendDrillProgram(machine, recorder).run();
    } else {
      grouptrainer::GroupTrainerProgram(machine).run();
    }
  } catch (const pc::RunStopped&) {
  }
  const pc::pixels::Frame frame = pc::pixels::rasterize(
      machine.video().snapshot(), pc::pixels::text_mode_font(), pc::BlinkPhase::at(machine.now()));
  std::ofstream out(argv[4], std::ios::binary);
  for (int y = 0; y < pc::pixels::kDisplayHeight; ++y) {
    for (int x = 0; x < pc::pixels::kDisplayWidth; ++x) {
      const std::uint32_t rgb = frame.at(x / frame.scale_x, y / frame.scale_y);
      const char rgba[4] = {static_cast<char>(rgb >> 16), static_cast<char>(rgb >> 8),
                            static_cast<char>(rgb), static_cast<char>(0xFF)};
      out.write(rgba, 4);
    }
  }
  return out ? 0 : 1;
}
