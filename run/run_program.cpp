/*
 * Runs a program between the start and stop of its front end and records how it ended in a RunEnd,
 * from which the user's message and the process's exit status are then chosen.
 */
#include "run/run_program.h"

#include <signal.h>

#include <exception>
#include <stdexcept>

namespace run {

RunEnd run_program(const ProgramEntry& program, pc::Machine& machine, pc::FrontEnd* front_end,
                   history::Recorder& recorder, history::CourseSource& course) {
  RunEnd end;
  if (front_end != nullptr) {
    try {
      front_end->start();
    } catch (const std::runtime_error& error) {
      end.front_end_refused = error.what();
      // Neither the program nor stop() is called after a refused start.
      return end;
    }
  }
  // Exceptions end here, so the front end's stop() below is reached however the program ends.
  try {
    end.status = program(machine, recorder, course);
  } catch (const pc::RunStopped& stopped) {
    end.stopped = stopped.reason();
    end.stopped_why = stopped.what();
  } catch (const std::exception& error) {
    end.failure = error.what();
  } catch (...) {
    end.failure = "stopped by an error of unknown kind";
  }
  if (front_end != nullptr) {
    front_end->stop();
    end.cause = front_end->stop_cause();
    end.signal = front_end->stop_signal();
  }
  return end;
}

std::optional<std::string> end_message(const RunEnd& end) {
  if (!end.front_end_refused.empty()) return end.front_end_refused;
  if (!end.failure.empty()) return end.failure;
  if (end.stopped == pc::RunStopped::Reason::time_limit) return end.stopped_why;
  return std::nullopt;
}

int exit_status(const RunEnd& end) {
  using Cause = pc::FrontEnd::StopCause;
  if (!end.front_end_refused.empty()) return 2;
  // Tested before `failure`: signal 15 gives 143 even if the program also failed.
  if (end.cause == Cause::signal) return 128 + end.signal;
  if (end.cause == Cause::window_closed) return 128 + SIGHUP;
  if (!end.failure.empty()) return 1;
  if (end.stopped) return *end.stopped == pc::RunStopped::Reason::script_used_up ? 0 : 1;
  return end.status;
}

}  // namespace run
