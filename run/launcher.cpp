#include "run/launcher.h"

#include <signal.h>

#include "run/modes.h"
#include "run/tell.h"

#if defined(__EMSCRIPTEN__)
#include "pc/page/page_bridge.h"
#else
#include "run/run_history.h"
#endif

namespace run {
namespace {

// The program of a run, once its options are known.
using ProgramFor = std::function<ProgramEntry(const RunOptions&)>;

int launch_with(const std::string& program_name, const std::string& what, int argc, char** argv,
                const ProgramFor& program_for, const std::vector<ProgramOption>& program_options) {
  // What the terminal's title, the window's title bar and the page's title say.
  const std::string title = program_name + " \u2014 " + what;
  RunOptions options;
  try {
    options = parse_run_options(std::vector<std::string>(argv + 1, argv + argc), program_options);
  } catch (const RunOptionsError& refused) {
#if defined(__EMSCRIPTEN__)
    pc::page::PageBridge::refused(2, program_name + ": " + refused.what());
    run_page(program_name, title, std::nullopt, program_for(RunOptions{}));
#else
    return refuse_command_line(program_name, refused.what());
#endif
  }
  const ProgramEntry program = program_for(options);
  // The runs this build has: a browser page's, or those of this computer.
#if defined(__EMSCRIPTEN__)
  run_page(program_name, title, options, program);
#else
  // A limit on the size of a file is the failure of a write, told as a full disk is: the write
  // gets EFBIG instead of the process being killed with the terminal still raw.
  signal(SIGXFSZ, SIG_IGN);
  if (options.help) return print(program_name, run_options_usage(program_name, program_options));
  if (options.version) return print(program_name, run_options_version(program_name));
  if (options.report) return run_report(program_name, options);
  if (options.history_merge) return run_history_merge(program_name, options);
  if (options.keys || options.keys_file) return run_headless(program_name, options, program);
  if (options.window) return run_in_window(program_name, title, options, program);
  return run_on_terminal(program_name, title, options, program);
#endif
}

}  // namespace

int launch(const std::string& program_name, const std::string& what, int argc, char** argv,
           const ProgramEntry& program, const std::vector<ProgramOption>& program_options) {
  return launch_with(
      program_name, what, argc, argv, [&program](const RunOptions&) { return program; },
      program_options);
}

int launch(const std::string& program_name, const std::string& what, int argc, char** argv,
           const SendingProgramEntry& program, const std::vector<ProgramOption>& program_options) {
  return launch_with(
      program_name, what, argc, argv,
      [&program]([[maybe_unused]] const RunOptions& options) -> ProgramEntry {
#if defined(__EMSCRIPTEN__)
        // The page's history is read by the report, not yet by the sending drill.
        const WeakestSent weakest = [](int) { return std::string(); };
#else
        const WeakestSent weakest = weakest_sent_in(history_path(options, is_on_host(options)));
#endif
        return [&program, weakest](pc::Machine& machine, history::Recorder& recorder,
                                   history::CourseSource&) {
          return program(machine, recorder, weakest);
        };
      },
      program_options);
}

}  // namespace run
