#pragma once

#include <string>
#include <vector>

#include "run/run_options.h"
#include "run/run_program.h"

namespace run {

// The main() of every program: the terminal by default, a window, headless on the simulator
// with a key script, or the report of the learner's history (see run_options_usage); in a
// browser page, the page's own runs. `what` says what the program is, after its name in the
// window's and the terminal's title ("copydrill — Morse copying drill"). `program_options` are
// the program's own options, taken before the program starts.
int launch(const std::string& program_name, const std::string& what, int argc, char** argv,
           const ProgramEntry& program, const std::vector<ProgramOption>& program_options = {});

}  // namespace run
