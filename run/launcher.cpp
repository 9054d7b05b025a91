#include "run/launcher.h"

#include <fcntl.h>
#include <unistd.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "history/history_file.h"
#include "history/report/print_report.h"
#include "pc/audio/files/sound_capture.h"
#include "pc/host/host_machine.h"
#include "pc/host/sound/speaker_output.h"
#include "pc/host/terminal/terminal_session.h"
#include "pc/host/window/window_session.h"
#include "pc/sim/sim_machine.h"
#include "run/run_options.h"
#include "run/run_outputs.h"

namespace pc {
namespace {

// The end of a run whose outputs could not be opened or written whole: every failure told.
int cannot_write(const std::string& name, const std::vector<std::string>& failures) {
  for (const std::string& failure : failures) std::cerr << name << ": " << failure << "\n";
  return 2;
}

RunOutputPaths output_paths(const RunOptions& options) {
  return {options.screen_file, options.events_file, options.wav_file, options.record_file};
}

// The whole of a file, or of standard input for "-"; the system's reason when it fails.
bool read_whole_file(const std::string& path, std::string& text, std::string& why) {
  const int descriptor = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) {
    why = std::strerror(errno);
    return false;
  }
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(descriptor, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) why = std::strerror(errno);
    if (got <= 0) break;
    text.append(block, static_cast<std::size_t>(got));
  }
  if (descriptor != STDIN_FILENO) ::close(descriptor);
  return why.empty();
}

// Text for standard output (--help, --version), every byte and the close checked.
int print(const std::string& name, const std::string& text) {
  errno = 0;
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  const int saved = errno;
  const bool closed = std::fclose(stdout) == 0;
  if (written && closed) return 0;
  std::cerr << name << ": cannot write standard output: "
            << std::strerror(!written && saved != 0 ? saved : errno) << "\n";
  return 2;
}

// Where a run's history goes: --history, or the default place for a terminal run. Empty with
// --no-history, for a headless run without --history, and when there is no default place.
std::filesystem::path history_path(const RunOptions& options, bool on_terminal) {
  if (options.no_history) return {};
  if (options.history_file) return *options.history_file;
  if (!on_terminal) return {};
  return history::default_history_path(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

// The recorder of a session that began `machine_time` ago, on the history's own thread.
std::unique_ptr<history::Recorder> start_recording(const std::string& name,
                                                   const std::filesystem::path& path,
                                                   bool default_place, Nanoseconds machine_time) {
  if (path.empty()) return nullptr;
  const std::int64_t wall_clock_ms =
      history::Recorder::system_clock_ms() - machine_time / 1'000'000;
  return std::make_unique<history::Recorder>(history::Recorder::Settings{
      path, default_place, history::SessionStarted{name, program_version, wall_clock_ms}});
}

// Once the program is done: waits for the history to be written; says so if it was not.
void finish_recording(const std::string& name, history::Recorder* recorder) {
  if (!recorder) return;
  const std::string line = recorder->finish();
  if (!line.empty()) std::cerr << name << ": " << line << "\n";
}

int run_report(const std::string& name, const RunOptions& options) {
  if (options.report_since && !history::is_report_date(*options.report_since)) {
    std::cerr << name << ": --since takes a date YYYY-MM-DD, not '" << *options.report_since
              << "'\n";
    return 2;
  }
  const std::filesystem::path path = history_path(options, true);
  if (path.empty()) {
    std::cerr << name << ": no place for the history (neither XDG_DATA_HOME nor HOME is set); "
              << "name it with --history FILE\n";
    return 1;
  }
  history::ReportOptions report;
  report.since = options.report_since;
  report.last = options.report_last;
  report.format = options.report_format == "csv"    ? history::ReportFormat::csv
                  : options.report_format == "json" ? history::ReportFormat::json
                                                    : history::ReportFormat::text;
  report.terminal = isatty(STDOUT_FILENO) != 0;
  return history::print_report(name, path, report, std::cout, std::cerr);
}

int run_headless(const std::string& name, const RunOptions& options, const ProgramEntry& program) {
  std::string text = options.keys.value_or("");
  std::string source = "--keys";
  if (options.keys_file) {
    std::string why;
    if (!read_whole_file(*options.keys_file, text, why)) {
      std::cerr << name << ": cannot read " << *options.keys_file << ": " << why << "\n";
      return 2;
    }
    source = "--keys-file " + *options.keys_file;
  }
  const auto parsed = parse_key_script(
      text, {.time_limit = options.max_time, .skip_line_breaks = options.keys_file.has_value()});
  if (const auto* error = std::get_if<KeyScriptError>(&parsed)) {
    std::string message = error->message;
    if (options.keys_file) {
      // In a file of many lines, the line and column find the mistake.
      const std::string_view before = std::string_view(text).substr(0, error->position);
      const auto line_start = before.rfind('\n');
      const std::size_t line =
          1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
      const std::size_t column =
          error->position - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
      const std::string at = "at position " + std::to_string(error->position);
      message.insert(at.size(),
                     " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")");
    }
    std::cerr << name << ": " << source << ": " << message << "\n";
    return 2;
  }

  RunOutputs outputs(output_paths(options));
  if (!outputs.problems().empty()) return cannot_write(name, outputs.problems());
  std::optional<audio::SoundCapture> capture;
  if (!outputs.sound_files().empty()) capture.emplace(options.sound, outputs.sound_files());

  MachineConfig config;
  config.clock_at_start = options.clock;
  sim::SimMachine machine(config);
  machine.set_time_limit(options.max_time);
  if (outputs.events()) machine.add_port_listener(outputs.events());
  if (capture) machine.add_port_listener(&*capture);
  machine.load_script(std::get<KeyScript>(parsed));
  auto recorder = start_recording(name, history_path(options, false), false, machine.now());

  int status = 0;
  try {
    status = program(machine, recorder.get());
  } catch (const RunStopped& stopped) {
    if (stopped.reason() != RunStopped::Reason::script_used_up) {
      std::cerr << name << ": " << stopped.what() << "\n";
      status = 1;
    }
  }
  finish_recording(name, recorder.get());
  if (outputs.events()) machine.remove_port_listener(outputs.events());
  if (capture) {
    machine.remove_port_listener(&*capture);
    capture->finish(machine.now());  // its failures are the outputs' to report
  }
  const auto failures = outputs.finish(machine.video().snapshot());
  return failures.empty() ? status : cannot_write(name, failures);
}

// The history of a run on the real machine: its recorder, if one is kept, and whether it is
// missing only because there is no default place for it.
struct HostRecording {
  std::unique_ptr<history::Recorder> recorder;
  bool no_place = false;
};

HostRecording start_host_recording(const std::string& name, const RunOptions& options,
                                   Nanoseconds machine_time) {
  const std::filesystem::path path = history_path(options, true);
  return {start_recording(name, path, !options.history_file.has_value(), machine_time),
          path.empty() && !options.no_history};
}

// The program on the real machine: its status, 1 when it was stopped or failed (`failure` says
// why). A run that dies still leaves its sound files complete.
int run_program(const ProgramEntry& program, Machine& machine, history::Recorder* recorder,
                std::optional<host::SpeakerOutput>& sound, RunOutputs& outputs,
                std::string& failure) {
  try {
    return program(machine, recorder);
  } catch (const RunStopped&) {
    return 1;
  } catch (const std::exception& error) {
    failure = error.what();
    return 1;
  } catch (...) {
    sound.reset();
    outputs.finish(std::nullopt);
    throw;
  }
}

// Once the front end has given the screen back: the history written, and what could not be
// recorded or written said. 0, or the exit status of a run whose outputs failed.
int finish_host_run(const std::string& name, HostRecording& recording, RunOutputs& outputs) {
  finish_recording(name, recording.recorder.get());
  if (recording.no_place) {
    std::cerr << name << ": history not recorded: neither XDG_DATA_HOME nor HOME is set "
              << "(name a file with --history FILE)\n";
  }
  if (const auto failures = outputs.finish(std::nullopt); !failures.empty()) {
    return cannot_write(name, failures);
  }
  return 0;
}

int run_on_host(const std::string& name, const RunOptions& options, const ProgramEntry& program) {
  if (isatty(STDIN_FILENO) == 0 || isatty(STDOUT_FILENO) == 0) {
    std::cerr << name
              << ": needs a terminal: standard input and output must be one (or run it "
                 "headless with --keys; see --help)\n";
    return 2;
  }
  RunOutputs outputs(output_paths(options));
  if (!outputs.problems().empty()) return cannot_write(name, outputs.problems());
  MachineConfig config;
  config.clock_at_start = host::HostMachine::local_time_of_day();
  host::HostMachine machine(config);
  HostRecording recording = start_host_recording(name, options, machine.now());
  // Sound starts before the screen and the program, and stops after them. Its one message (no
  // audio device) is shown before the screen takes over, and again on the terminal given back,
  // where it is read.
  std::optional<host::SpeakerOutput> sound;
  std::ostringstream sound_notices;
  sound.emplace(machine, host::SpeakerOutput::Options{options.sound, outputs.sound_files(), {}},
                sound_notices, name);
  std::cerr << sound_notices.str() << std::flush;
  int status = 1;
  std::string failure;
  host::TerminalSession::StopCause cause{};
  int stop_signal = 0;
  {
    host::TerminalSessionOptions terminal_options;
    terminal_options.capabilities = host::TerminalSession::capabilities_from_environment();
    host::TerminalSession terminal(machine, terminal_options);
    status = run_program(program, machine, recording.recorder.get(), sound, outputs, failure);
    cause = terminal.stop_cause();
    stop_signal = terminal.stop_signal();
  }
  // The process ends next: the shell's prompt should not wait for the sound server.
  sound->abandon_device();
  sound.reset();
  // The terminal is back to normal here: messages go below the program's last screen.
  std::cerr << sound_notices.str();
  if (!failure.empty()) std::cerr << name << ": " << failure << "\n";
  if (const int code = finish_host_run(name, recording, outputs); code != 0) return code;
  if (cause == host::TerminalSession::StopCause::signal) return 128 + stop_signal;
  return status;
}

int run_in_window(const std::string& name, const RunOptions& options, const ProgramEntry& program) {
  if (!host::WindowSession::window_system_available()) {
    std::cerr << name
              << ": --window needs a window system, and neither DISPLAY nor WAYLAND_DISPLAY is "
                 "set\n";
    return 2;
  }
  RunOutputs outputs(output_paths(options));
  if (!outputs.problems().empty()) return cannot_write(name, outputs.problems());
  MachineConfig config;
  config.clock_at_start = host::HostMachine::local_time_of_day();
  host::HostMachine machine(config);
  HostRecording recording = start_host_recording(name, options, machine.now());
  std::optional<host::SpeakerOutput> sound;
  sound.emplace(machine, host::SpeakerOutput::Options{options.sound, outputs.sound_files(), {}},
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
    std::optional<host::WindowSession> window;
    try {
      window.emplace(machine, window_options);
    } catch (const std::exception& error) {
      std::cerr << name << ": " << error.what() << "\n";
      return 2;
    }
    status = run_program(program, machine, recording.recorder.get(), sound, outputs, failure);
    cause = window->stop_cause();
    stop_signal = window->stop_signal();
  }
  sound->abandon_device();  // as on the terminal: the process ends next
  sound.reset();
  if (!failure.empty()) std::cerr << name << ": " << failure << "\n";
  if (const int code = finish_host_run(name, recording, outputs); code != 0) return code;
  // Closing the window is the hangup of a terminal.
  if (cause == host::WindowSession::StopCause::window_closed) return 128 + SIGHUP;
  if (cause == host::WindowSession::StopCause::signal) return 128 + stop_signal;
  return status;
}

}  // namespace

int launch(const std::string& program_name, int argc, char** argv, const ProgramEntry& program,
           const std::vector<ProgramOption>& program_options) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const auto parsed = parse_run_options(args, program_options);
  if (const auto* error = std::get_if<RunOptionsError>(&parsed)) {
    std::cerr << program_name << ": " << error->message << "\n"
              << run_options_usage(program_name, program_options);
    return 2;
  }
  const RunOptions& options = std::get<RunOptions>(parsed);
  if (options.help) return print(program_name, run_options_usage(program_name, program_options));
  if (options.version) return print(program_name, run_options_version(program_name));
  if (options.report) return run_report(program_name, options);
  if (options.keys || options.keys_file) return run_headless(program_name, options, program);
  if (options.window) return run_in_window(program_name, options, program);
  return run_on_host(program_name, options, program);
}

}  // namespace pc
