/*
 * Turns a command line into one run of a program on a machine and maps the outcome to an exit
 * status. A key script selects a simulated run without a terminal; otherwise the program runs on
 * the host with a terminal and sound. Both paths open the event or sound files they use before the
 * program starts, so a bad path fails early. Status 2 stands for bad options, a missing terminal
 * or an unwritable file, 1 for a run that failed or was cut short, and a normal return passes the
 * program's own status on.
 */
#include "pc/launcher.h"

#include <unistd.h>

#include <fstream>
#include <iostream>
#include <optional>

#include "pc/audio/sound_file_writer.h"
#include "pc/audio/wav_capture.h"
#include "pc/host/host_machine.h"
#include "pc/host/speaker_output.h"
#include "pc/host/terminal_session.h"
#include "pc/port_event_writer.h"
#include "pc/run_options.h"
#include "pc/screen_json.h"
#include "pc/sim/sim_machine.h"

namespace pc {
namespace {

// A headless run that goes on this long in virtual time is a runaway.
constexpr Nanoseconds kHeadlessTimeLimit = seconds(100LL * 60 * 60);

// Needs options.keys to be set, which launch() checks before it chooses this path.
int run_headless(const std::string& name, const RunOptions& options, const ProgramEntry& program) {
  const auto parsed = parse_key_script(*options.keys);
  if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
    std::cerr << name << ": --keys: " << error->message << "\n";
    return 2;
  }

  std::ofstream events_out;
  std::optional<PortEventWriter> events;
  if (options.events_file) {
    events_out.open(*options.events_file);
    if (!events_out) {
      std::cerr << name << ": cannot write " << *options.events_file << "\n";
      return 2;
    }
    events.emplace(events_out);
  }

  std::optional<audio::SoundFileWriter> wav;
  std::optional<audio::WavCapture> capture;
  if (options.wav_file) {
    wav.emplace(*options.wav_file, audio::SoundFileFormat::wav);
    if (!wav->ok()) {
      std::cerr << name << ": cannot write " << *options.wav_file << "\n";
      return 2;
    }
    // The capture keeps writing through a pointer to the WAV writer, so the writer is declared
    // first and is destroyed last.
    capture.emplace(options.sound, std::vector<audio::SoundFileWriter*>{&*wav});
  }

  MachineConfig config;
  config.clock_at_start = options.clock;
  sim::SimMachine machine(config);
  machine.set_time_limit(kHeadlessTimeLimit);
  // The machine stores raw listener pointers. Both listeners are declared before it and so outlive
  // it, even when the program throws something other than RunStopped and the removal below is
  // skipped.
  if (events) machine.add_port_listener(&*events);
  if (capture) machine.add_port_listener(&*capture);
  machine.load_script(std::get<KeyScript>(parsed));

  int status = 0;
  try {
    status = program(machine);
  } catch (const RunStopped& stopped) {
    // Using up the script is the ordinary end of a scripted run and leaves the status at 0; a time
    // limit or a stop request is reported and gives 1.
    if (stopped.reason() != RunStopped::Reason::script_used_up) {
      std::cerr << name << ": " << stopped.what() << "\n";
      status = 1;
    }
  }
  if (events) machine.remove_port_listener(&*events);
  if (capture) {
    // Detached before finish(), so that no later port write reaches a capture that has been
    // closed.
    machine.remove_port_listener(&*capture);
    if (!capture->finish(machine.now())) {
      std::cerr << name << ": cannot write " << *options.wav_file << "\n";
      return 2;
    }
  }

  // Also reached after a stopped run, so the file then shows the screen as it was when the program
  // was cut short.
  if (options.screen_file) {
    std::ofstream screen(*options.screen_file);
    screen << screen_to_json(machine.video().snapshot()).dump(2) << "\n";
    if (!screen) {
      std::cerr << name << ": cannot write " << *options.screen_file << "\n";
      return 2;
    }
  }
  if (events_out.is_open()) {
    // Event output is buffered, so a write error such as a full disk may surface only at this
    // flush.
    events_out.flush();
    if (!events_out) {
      std::cerr << name << ": cannot write " << *options.events_file << "\n";
      return 2;
    }
  }
  return status;
}

int run_on_host(const std::string& name, const RunOptions& options, const ProgramEntry& program) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    std::cerr << name
              << ": needs a terminal: standard input and output must be one (or run it "
                 "headless with --keys; see --help)\n";
    return 2;
  }
  std::optional<audio::SoundFileWriter> wav;
  if (options.wav_file) {
    wav.emplace(*options.wav_file, audio::SoundFileFormat::wav);
    if (!wav->ok()) {
      std::cerr << name << ": cannot write " << *options.wav_file << "\n";
      return 2;
    }
  }
  MachineConfig config;
  // The host run starts from the real time of day; options.clock is used by the headless run
  // alone.
  config.clock_at_start = host::HostMachine::local_time_of_day();
  host::HostMachine machine(config);
  // Sound starts before the screen and the program, and stops after them; its one message
  // (no audio device) is shown before the screen takes over.
  std::optional<host::SpeakerOutput> sound;
  std::vector<audio::SoundFileWriter*> files;
  if (wav) files.push_back(&*wav);
  sound.emplace(machine, host::SpeakerOutput::Options{options.sound, files, {}}, std::cerr, name);
  // Stays 1 when the program throws, because only a normal return assigns it.
  int status = 1;
  std::string failure;
  host::TerminalSession::StopCause cause{};
  int stop_signal = 0;
  {
    host::TerminalSessionOptions terminal_options;
    terminal_options.capabilities = host::TerminalSession::capabilities_from_environment();
    host::TerminalSession terminal(machine, terminal_options);
    // RunStopped derives from std::runtime_error, so its handler must come before the one for
    // std::exception; otherwise a requested stop would be printed as a failure.
    try {
      status = program(machine);
    } catch (const RunStopped&) {
      status = 1;
    } catch (const std::exception& error) {
      failure = error.what();
    } catch (...) {
      // The rethrow skips the shutdown after this block, so its two steps are done here in the
      // same order: sound first, then the file.
      sound.reset();  // the WAV is complete even when the run dies
      if (wav) wav->finish();
      throw;
    }
    // Read while the session still exists; the end of this block destroys it.
    cause = terminal.stop_cause();
    stop_signal = terminal.stop_signal();
  }
  // The sound output was given a pointer to the WAV writer, so it has to go before finish() closes
  // the file.
  sound.reset();
  // The terminal is back to normal here: messages go below the program's last screen.
  if (!failure.empty()) std::cerr << name << ": " << failure << "\n";
  if (wav && !wav->finish()) {
    std::cerr << name << ": cannot write " << *options.wav_file << "\n";
    return 2;
  }
  // The shell convention for a death by signal: SIGTERM, 15, gives 143. A WAV that could not be
  // written has already returned 2.
  if (cause == host::TerminalSession::StopCause::signal) return 128 + stop_signal;
  return status;
}

}  // namespace

int launch(const std::string& program_name, int argc, char** argv, const ProgramEntry& program) {
  // Skips the program's own path in argv[0], so argc must be at least 1.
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
  if (options.keys) return run_headless(program_name, options, program);
  return run_on_host(program_name, options, program);
}

}  // namespace pc
