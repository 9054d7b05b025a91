#pragma once

#include <functional>
#include <string>

#include "history/recorder.h"
#include "pc/machine.h"
#include "run/run_options.h"

namespace pc {

// A program: runs on the machine it is given, recording its session with the recorder when
// there is one, and returns its exit status.
using ProgramEntry = std::function<int(Machine&, history::Recorder*)>;

// The main() of both programs: on the terminal by default, or headless on the simulator with
// a key script, or the report of the learner's history (see run_options_usage).
// `program_options` are the program's own options, taken before the program starts.
int launch(const std::string& program_name, int argc, char** argv, const ProgramEntry& program,
           const std::vector<ProgramOption>& program_options = {});

}  // namespace pc
