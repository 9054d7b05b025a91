// The runs on the real machine: the terminal and a window, with sound on this computer's
// output and the history in its file.
#include <unistd.h>

#include <clocale>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "pc/audio/files/sound_file_sink.h"
#include "pc/host/host_machine.h"
#include "pc/host/sdl/sdl_module.h"
#include "pc/host/sound/speaker_output.h"
#include "pc/host/terminal/terminal_session.h"
#include "pc/host/window/window_session.h"
#include "pc/utf8.h"
#include "run/modes.h"
#include "run/run_history.h"
#include "run/run_outputs.h"
#include "run/tell.h"

namespace run {
namespace {

// The front end on the machine, given the notice it is to show while it runs (none: empty).
using FrontEndFor =
    std::function<std::unique_ptr<pc::FrontEnd>(pc::Machine&, const std::string& notice)>;

// The run itself, on outputs that are ready.
int run_with_outputs(const std::string& name, const RunOptions& options,
                     const ProgramEntry& program, const FrontEndFor& front_end_for,
                     RunOutputs& outputs) {
  pc::MachineConfig config;
  config.clock_at_start = pc::host::HostMachine::local_time_of_day();
  pc::host::HostMachine machine(config);
  RunHistory history(name, options, true, machine.now());
  // Sound starts before the screen and the program, and stops after them. Its one message (no
  // audio device) is shown before the screen takes over, in the front end's title while it
  // runs, and again once a front end that covered the terminal has given it back.
  std::optional<pc::audio::SoundFileSink> files;
  if (!outputs.sound_files().empty()) {
    files.emplace(outputs.sound_files(), pc::audio::SoundFileSink::Batching::none);
  }
  std::ostringstream notices;
  std::optional<pc::host::SpeakerOutput> sound;
  // SDL's sound only where PulseAudio does not answer: its module is loaded then.
  const auto open_sdl = [](pc::host::DeviceFeed& feed, const std::string& driver) {
    return pc::host::SdlModule().open_sound(feed, driver);
  };
  sound.emplace(
      machine,
      pc::host::SpeakerOutput::Options{options.sound, files ? &*files : nullptr, {}, open_sdl},
      notices, name);
  std::cerr << notices.str() << std::flush;
  const std::unique_ptr<pc::FrontEnd> front_end = front_end_for(machine, sound->notice());

  const RunEnd end =
      run_program(program, machine, front_end.get(), history.recorder(), history.course_source());

  // The process ends next: the shell's prompt should not wait for the sound server.
  sound->abandon_device();
  sound.reset();
  // The terminal is back to normal here: messages go below the program's last screen.
  if (front_end->covers_terminal()) std::cerr << notices.str();
  if (const auto message = end_message(end)) tell(name, *message);
  for (const std::string& line : history.finish()) tell(name, line);
  try {
    outputs.finish(std::nullopt);
  } catch (const OutputProblems& failures) {
    return cannot_write(name, failures.lines());
  }
  return exit_status(end);
}

int run_on_host(const std::string& name, const RunOptions& options, const ProgramEntry& program,
                const FrontEndFor& front_end_for) {
  try {
    RunOutputs outputs(output_paths(options, true));
    return run_with_outputs(name, options, program, front_end_for, outputs);
  } catch (const OutputProblems& problems) {
    return cannot_write(name, problems.lines());  // outputs that keep the run from starting
  }
}

}  // namespace

int run_on_terminal(const std::string& name, const std::string& title, const RunOptions& options,
                    const ProgramEntry& program) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    tell(name,
         "needs a terminal: standard input and output must be one (or run it headless with "
         "--keys; see --help)");
    return 2;
  }
  return run_on_host(name, options, program, [&](pc::Machine& machine, const std::string& notice) {
    pc::host::TerminalSessionOptions terminal;
    terminal.capabilities = pc::host::TerminalSession::capabilities_from_environment();
    terminal.title = title;
    terminal.notice = notice;
    return std::make_unique<pc::host::TerminalSession>(machine, terminal);
  });
}

int run_in_window(const std::string& name, const std::string& title, const RunOptions& options,
                  const ProgramEntry& program) {
  if (!pc::host::WindowSession::window_system_available()) {
    tell(name, "--window needs a window system, and neither DISPLAY nor WAYLAND_DISPLAY is set");
    return 2;
  }
  // The window's title is UTF-8, which Xlib (under SDL) takes as such only where the character
  // type is UTF-8: otherwise a title bar shows its bytes as Latin-1. Set once, before any thread
  // of the run starts; numbers and messages keep the C locale.
  std::setlocale(LC_CTYPE, "C.UTF-8");
  std::optional<pc::host::SdlModule> module;
  try {
    module.emplace();
  } catch (const std::runtime_error& error) {
    tell(name, "--window cannot load its module: " + pc::printable_text(error.what()));
    return 2;
  }
  return run_on_host(name, options, program, [&](pc::Machine& machine, const std::string& notice) {
    pc::host::WindowOptions window;
    window.title = title;
    window.notice = notice;
    window.aspect = options.aspect_4_3 ? pc::host::PictureAspect::four_by_three
                                       : pc::host::PictureAspect::square_pixels;
    window.full_screen = options.full_screen;
    return module->open_window(machine, window);
  });
}

}  // namespace run
