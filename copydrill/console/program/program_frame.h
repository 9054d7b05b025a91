#pragma once

#include <functional>

#include "copydrill/console/base/break_flag.h"
#include "copydrill/console/base/tone_output.h"
#include "copydrill/console/screen/function_keys.h"
#include "copydrill/console/screen/screen.h"
#include "pc/machine.h"

namespace copydrill {

// Thrown by end_program to leave the program from wherever it is; the frame catches it.
// Programs let it pass, as they let pc::RunStopped pass.
class ProgramEnded {};

// The start and the end of a run: the screen of the start, the Ctrl-Break routine, and the
// three ways out (the program's end, a fatal error, the break message).
class ProgramFrame {
 public:
  // Exit statuses.
  static constexpr int kEnded = 0;
  static constexpr int kFailed = 1;  // fatal error or break message

  ProgramFrame(pc::Machine& machine, Screen& screen, ToneOutput& tone, BreakFlag& break_flag,
               FunctionKeys& function_keys);

  // Starts the program, runs `body`, and ends it: by end_program (or the body's return), or
  // with the message of a fatal error or a break. pc::RunStopped passes through, with the
  // machine's break handler put back.
  int run(const std::function<void()>& body);

  // Stops the sound, restores the display and leaves the program.
  [[noreturn]] void end_program();

 private:
  // The steps of the end; `restore_mode` false leaves an error message on the screen.
  void finish(bool restore_mode);
  void break_routine();

  pc::Machine& machine_;
  Screen& screen_;
  ToneOutput& tone_;
  BreakFlag& break_flag_;
  FunctionKeys& function_keys_;
};

}  // namespace copydrill
