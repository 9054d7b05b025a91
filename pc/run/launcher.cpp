/*
 * Turns a command line into one run of a program and an exit status. launch reads the options,
 * answers help and version itself, or hands over to one of three runners. Each runner builds a
 * simulated or a host machine, attaches the outputs asked for, calls the program and then closes
 * the outputs. Sound and event files are opened before the program runs, so a bad path ends the
 * run early, and are checked again afterwards, because a write can also fail late.
 */
#include "pc/run/launcher.h"

#include <unistd.h>

#include <signal.h>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>

#include "pc/audio/wav_capture.h"
#include "pc/audio/wav_writer.h"
#include "pc/host/host_machine.h"
#include "pc/host/speaker_output.h"
#include "pc/host/terminal/terminal_session.h"
#include "pc/host/window/window_session.h"
#include "pc/run/port_event_writer.h"
#include "pc/run/run_options.h"
#include "pc/run/screen_json.h"
#include "pc/sim/sim_machine.h"

namespace pc {
namespace {

// A headless run that goes on this long in virtual time is a runaway.
constexpr Nanoseconds kHeadlessTimeLimit = seconds(100LL * 60 * 60);

// The end of a run whose output file could not be opened or written whole.
int cannot_write(const std::string& name, const std::string& file) {
  std::cerr << name << ": cannot write " << file << "\n";
  return 2;
}

// options.keys must be set, since it is dereferenced unchecked; launch comes here only when it is.
int run_headless(const std::string& name, const RunOptions& options, const ProgramEntry& program) {
  const auto parsed = parse_key_script(*options.keys);
  if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
    std::cerr << name << ": --keys: " << error->message << "\n";
    return 2;
  }

  // The writer works on events_out, so the stream is declared first and, by reverse destruction,
  // outlives it.
  std::ofstream events_out;
  std::optional<PortEventWriter> events;
  if (options.events_file) {
    events_out.open(*options.events_file);
    if (!events_out) {
      return cannot_write(name, *options.events_file);
    }
    events.emplace(events_out);
  }

  std::optional<audio::WavWriter> wav;
  std::optional<audio::WavCapture> capture;
  if (options.wav_file) {
    wav.emplace(*options.wav_file);
    if (!wav->ok()) {
      return cannot_write(name, *options.wav_file);
    }
    capture.emplace(options.sound, *wav);
  }

  MachineConfig config;
  config.clock_at_start = options.clock;
  sim::SimMachine machine(config);
  machine.set_time_limit(kHeadlessTimeLimit);
  // The machine is given the address inside the optional, so neither optional may be reset or
  // emplaced again while it is registered.
  if (events) machine.add_port_listener(&*events);
  if (capture) machine.add_port_listener(&*capture);
  machine.load_script(std::get<KeyScript>(parsed));

  int status = 0;
  try {
    status = program(machine);
  } catch (const RunStopped& stopped) {
    // A script that has run out is the normal end of a headless run and leaves status at 0. Any
    // other stop is reported and gives 1. The output files are still completed below in both
    // cases.
    if (stopped.reason() != RunStopped::Reason::script_used_up) {
      std::cerr << name << ": " << stopped.what() << "\n";
      status = 1;
    }
  }
  if (events) machine.remove_port_listener(&*events);
  if (capture) {
    machine.remove_port_listener(&*capture);
    if (!capture->finish(machine.now())) {
      return cannot_write(name, *options.wav_file);
    }
  }

  if (options.screen_file) {
    std::ofstream screen(*options.screen_file);
    screen << screen_to_json(machine.video().snapshot()).dump(2) << "\n";
    if (!screen) {
      return cannot_write(name, *options.screen_file);
    }
  }
  if (events_out.is_open()) {
    // Lines still in the stream's buffer have not been written out yet; flushing first lets the
    // check see a write that fails only now.
    events_out.flush();
    if (!events_out) {
      return cannot_write(name, *options.events_file);
    }
  }
  return status;
}

// The order matters: WAV file, machine, sound, terminal session, program, and then the teardown in
// reverse. The speaker output holds a pointer to wav, for one, so it has to be gone before the
// file is finished.
int run_on_host(const std::string& name, const RunOptions& options, const ProgramEntry& program) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    std::cerr << name
              << ": needs a terminal: standard input and output must be one (or run it "
                 "headless with --keys; see --help)\n";
    return 2;
  }
  std::optional<audio::WavWriter> wav;
  if (options.wav_file) {
    wav.emplace(*options.wav_file);
    if (!wav->ok()) {
      return cannot_write(name, *options.wav_file);
    }
  }
  MachineConfig config;
  config.clock_at_start = host::HostMachine::local_time_of_day();
  host::HostMachine machine(config);
  // Sound starts before the screen and the program, and stops after them. Its one message (no
  // audio device) is shown before the screen takes over, and again on the terminal given back,
  // where it is read.
  std::optional<host::SpeakerOutput> sound;
  std::ostringstream sound_notices;
  sound.emplace(machine, host::SpeakerOutput::Options{options.sound, wav ? &*wav : nullptr, {}},
                sound_notices, name);
  std::cerr << sound_notices.str() << std::flush;
  // Stays 1 when the program throws a std::exception, whose handler sets only failure.
  int status = 1;
  std::string failure;
  host::TerminalSession::StopCause cause{};
  int stop_signal = 0;
  {
    // The session lives for this block only, so its stop cause and signal are copied out before
    // the closing brace ends it.
    host::TerminalSessionOptions terminal_options;
    terminal_options.capabilities = host::TerminalSession::capabilities_from_environment();
    host::TerminalSession terminal(machine, terminal_options);
    try {
      status = program(machine);
    } catch (const RunStopped&) {
      status = 1;
    } catch (const std::exception& error) {
      failure = error.what();
    } catch (...) {
      sound.reset();  // the WAV is complete even when the run dies
      if (wav) wav->finish();
      throw;
    }
    cause = terminal.stop_cause();
    stop_signal = terminal.stop_signal();
  }
  sound.reset();
  // The terminal is back to normal here: messages go below the program's last screen.
  std::cerr << sound_notices.str();
  if (!failure.empty()) std::cerr << name << ": " << failure << "\n";
  if (wav && !wav->finish()) {
    return cannot_write(name, *options.wav_file);
  }
  // The shell's convention for an end by signal: SIGTERM, 15 on Linux, gives 143.
  if (cause == host::TerminalSession::StopCause::signal) return 128 + stop_signal;
  return status;
}

// Follows run_on_host step by step, but needs a window system instead of a terminal, and a session
// that cannot start ends the run with 2.
int run_in_window(const std::string& name, const RunOptions& options, const ProgramEntry& program) {
  if (!host::WindowSession::window_system_available()) {
    std::cerr << name
              << ": --window needs a window system, and neither DISPLAY nor WAYLAND_DISPLAY is "
                 "set\n";
    return 2;
  }
  std::optional<audio::WavWriter> wav;
  if (options.wav_file) {
    wav.emplace(*options.wav_file);
    if (!wav->ok()) {
      std::cerr << name << ": cannot write " << *options.wav_file << "\n";
      return 2;
    }
  }
  MachineConfig config;
  config.clock_at_start = host::HostMachine::local_time_of_day();
  host::HostMachine machine(config);
  std::optional<host::SpeakerOutput> sound;
  sound.emplace(machine, host::SpeakerOutput::Options{options.sound, wav ? &*wav : nullptr, {}},
                std::cerr, name);
  int status = 1;
  std::string failure;
  host::WindowSession::StopCause cause{};
  int stop_signal = 0;
  {
    host::WindowOptions window_options;
    window_options.title = name;
    window_options.aspect = options.aspect_4_3 ? host::PictureAspect::four_by_three
                                               : host::PictureAspect::square_pixels;
    window_options.full_screen = options.full_screen;
    // The optional separates building the window from running the program: each has its own try,
    // yet the window lives on until its stop cause has been read.
    std::optional<host::WindowSession> window;
    try {
      window.emplace(machine, window_options);
    } catch (const std::exception& error) {
      std::cerr << name << ": " << error.what() << "\n";
      return 2;
    }
    try {
      status = program(machine);
    } catch (const RunStopped&) {
      status = 1;
    } catch (const std::exception& error) {
      failure = error.what();
    } catch (...) {
      sound.reset();
      if (wav) wav->finish();
      throw;
    }
    cause = window->stop_cause();
    stop_signal = window->stop_signal();
  }
  sound.reset();
  if (!failure.empty()) std::cerr << name << ": " << failure << "\n";
  if (wav && !wav->finish()) {
    std::cerr << name << ": cannot write " << *options.wav_file << "\n";
    return 2;
  }
  // Closing the window is the hangup of a terminal.
  if (cause == host::WindowSession::StopCause::window_closed) return 128 + SIGHUP;
  if (cause == host::WindowSession::StopCause::signal) return 128 + stop_signal;
  return status;
}

}  // namespace

// argc must be at least 1, as argv[0] is skipped to form the arguments.
int launch(const std::string& program_name, int argc, char** argv, const ProgramEntry& program) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = parse_run_options(args);
  if (const auto* error = std::get_if<RunOptionsError>(&parsed)) {
    std::cerr << program_name << ": " << error->message << "\n" << run_options_usage(program_name);
    return 2;
  }
  const RunOptions& options = std::get<RunOptions>(parsed);
  if (options.help) {
    std::cout << run_options_usage(program_name);
    return 0;
  }
  if (options.version) {
    std::cout << run_options_version(program_name);
    return 0;
  }
  // A key script decides first: with keys set the run is headless even if a window was asked for.
  if (options.keys) return run_headless(program_name, options, program);
  if (options.window) return run_in_window(program_name, options, program);
  return run_on_host(program_name, options, program);
}

}  // namespace pc
