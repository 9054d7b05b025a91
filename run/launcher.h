#pragma once

#include <functional>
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

// The characters the learner has sent worst, worst first, at most `count`, from the history the
// run keeps: none where it keeps none or cannot read it (and in a page, which keeps none).
using WeakestSent = std::function<std::string(int count)>;
// A program that sends from the learner's history, given how to read its weakest characters.
using SendingProgramEntry =
    std::function<int(pc::Machine&, history::Recorder&, const WeakestSent& weakest_sent)>;
int launch(const std::string& program_name, const std::string& what, int argc, char** argv,
           const SendingProgramEntry& program,
           const std::vector<ProgramOption>& program_options = {});

}  // namespace run
