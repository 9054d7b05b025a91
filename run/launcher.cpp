#include "run/launcher.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "run/modes.h"
#include "run/tell.h"

#if defined(__EMSCRIPTEN__)
#include "pc/page/page_bridge.h"
#endif

namespace run {

#if !defined(__EMSCRIPTEN__)
namespace {

// Text for standard output (--help, --version), every byte and the close checked.
int print(const std::string& name, const std::string& text) {
  errno = 0;
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  const int saved = errno;
  const bool closed = std::fclose(stdout) == 0;
  if (written && closed) return 0;
  tell(name, std::string("cannot write standard output: ") +
                 std::strerror(!written && saved != 0 ? saved : errno));
  return 2;
}

}  // namespace
#endif

int launch(const std::string& program_name, int argc, char** argv, const ProgramEntry& program,
           const std::vector<ProgramOption>& program_options) {
  RunOptions options;
  try {
    options = parse_run_options(std::vector<std::string>(argv + 1, argv + argc), program_options);
  } catch (const RunOptionsError& refused) {
#if defined(__EMSCRIPTEN__)
    pc::page::PageBridge::refused(2, program_name + ": " + refused.what());
#else
    tell(program_name, refused.what());
    std::cerr << run_options_usage(program_name, program_options);
#endif
    return 2;
  }
  // The runs this build has: a browser page's, or those of this computer.
#if defined(__EMSCRIPTEN__)
  if (options.keys) return run_page_test(program_name, options, program);
  return run_on_page(program_name, options, program);
#else
  if (options.help) return print(program_name, run_options_usage(program_name, program_options));
  if (options.version) return print(program_name, run_options_version(program_name));
  if (options.report) return run_report(program_name, options);
  if (options.keys || options.keys_file) return run_headless(program_name, options, program);
  if (options.window) return run_in_window(program_name, options, program);
  return run_on_terminal(program_name, options, program);
#endif
}

}  // namespace run
