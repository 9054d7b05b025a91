#include "copydrill/console/program/program_frame.h"

#include "copydrill/console/base/fatal_error.h"
#include "copydrill/console/base/fatal_place.h"

namespace copydrill {

ProgramFrame::ProgramFrame(pc::Machine& machine, Screen& screen, ToneOutput& tone,
                           BreakFlag& break_flag, FunctionKeys& function_keys)
    : machine_(machine),
      screen_(screen),
      tone_(tone),
      break_flag_(break_flag),
      function_keys_(function_keys) {}

void ProgramFrame::break_routine() {
  // At interrupt time, under the interrupt lock.
  tone_.stop_sound();
  function_keys_.drop_pending();
  break_flag_.set();
}

void ProgramFrame::finish(bool restore_mode) {
  screen_.line_end();
  screen_.hide_key_line();
  if (restore_mode) screen_.restore_start_mode();
  tone_.stop_sound();
  screen_.restore_cursor();
}

void ProgramFrame::end_program() {
  finish(true);
  throw ProgramEnded{};
}

int ProgramFrame::run(const std::function<void()>& body) {
  screen_.start();
  // However the run ends, even stopped from outside, the machine stops calling into us.
  const pc::InstalledHandler routine = machine_.set_break_handler([this] { break_routine(); });
  tone_.stop_sound();  // the tone player idle: speaker off, the timer at its standard rate
  function_keys_.blank_function_keys();
  function_keys_.drop_pending();
  try {
    body();
    finish(true);
    return kEnded;
  } catch (const ProgramEnded&) {
    return kEnded;
  } catch (const FatalError& error) {
    screen_.line_end();
    screen_.print_text(Text(error_text(error.kind())) + " at address " + place_text(error.place()));
    finish(false);
    return kFailed;
  } catch (const BreakRequested&) {
    screen_.line_end();
    screen_.print_text("*Break*");
    finish(false);
    return kFailed;
  }
}

}  // namespace copydrill
