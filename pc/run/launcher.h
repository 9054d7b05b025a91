#pragma once

#include <functional>
#include <string>

#include "pc/machine.h"

namespace pc {

// A program: runs on the machine it is given and returns its exit status.
using ProgramEntry = std::function<int(Machine&)>;

// The main() of both programs: on the terminal by default, or headless on the simulator with
// a key script (see run_options_usage).
int launch(const std::string& program_name, int argc, char** argv, const ProgramEntry& program);

}  // namespace pc
