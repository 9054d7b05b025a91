#pragma once

#include <functional>
#include <optional>
#include <string>

#include "history/course_source.h"
#include "history/recorder.h"
#include "pc/front_end.h"
#include "pc/machine.h"

namespace run {

// A program: runs on the machine it is given, telling the recorder of its session (and reading
// the course's record from the history, if it keeps one), and returns its exit status.
using ProgramEntry = std::function<int(pc::Machine&, history::Recorder&, history::CourseSource&)>;

// How a run ended.
struct RunEnd {
  int status = 0;                                 // the program's own, when it returned
  std::optional<pc::RunStopped::Reason> stopped;  // the run was stopped from outside the program
  std::string stopped_why;
  std::string failure;            // the program failed: why
  std::string front_end_refused;  // the front end could not start: why
  pc::FrontEnd::StopCause cause = pc::FrontEnd::StopCause::none;
  int signal = 0;
};

// Every run: `program` on `machine`, shown by `front_end` (none headless) from its start to its
// stop whatever the program does, telling `recorder` and reading `course`. The machine's sound
// is the caller's, set up before and finished after.
RunEnd run_program(const ProgramEntry& program, pc::Machine& machine, pc::FrontEnd* front_end,
                   history::Recorder& recorder, history::CourseSource& course);

// The line to tell the user about how the run ended, if any: why the program or the front end
// failed, or why the run was stopped (the time limit; a used-up script and a stop the user asked
// for say nothing).
std::optional<std::string> end_message(const RunEnd& end);

// The process's exit status: 2 when the front end could not start; 128 + the signal that
// stopped the run (a closed window is the terminal's hangup); 1 when the program failed or was
// stopped short of its script's end; else the program's own.
int exit_status(const RunEnd& end);

}  // namespace run
