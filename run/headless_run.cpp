// The headless run: the simulated machine typing a key script, in virtual time, its sound into
// the sound files and its last screen into the screen file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include "pc/audio/files/sound_file_sink.h"
#include "pc/audio/ordered_renderer.h"
#include "pc/host/signals/unique_fd.h"
#include "pc/sim/key_script.h"
#include "pc/sim/sim_machine.h"
#include "run/modes.h"
#include "run/run_history.h"
#include "run/run_outputs.h"
#include "run/tell.h"

namespace run {
namespace {

// Reads the script in a file (standard input for "-") block by block as it is parsed, so that a
// file of any length costs only its keys and a mistake stops the reading there; gives the
// script's end time. Throws KeyScriptError, or std::system_error with the system's reason.
pc::Nanoseconds read_key_script(const std::string& path, const pc::KeyScriptOptions& options,
                                const pc::KeyScriptSink& sink) {
  const pc::host::UniqueFd file(path == "-" ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  const int descriptor = path == "-" ? STDIN_FILENO : file.get();
  if (descriptor < 0) throw std::system_error(errno, std::generic_category());
  pc::KeyScriptReader reader(options, sink);
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(descriptor, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw std::system_error(errno, std::generic_category());
    if (got == 0) return reader.finish();
    reader.feed(std::string_view(block, static_cast<std::size_t>(got)));
  }
}

// Loads the key script the options give into the machine; false, after saying why, when it
// cannot be had.
bool load_key_script(const std::string& name, const RunOptions& options,
                     pc::sim::SimMachine& machine) {
  const pc::KeyScriptOptions parse{.time_limit = options.max_time,
                                   .skip_line_breaks = options.keys_file.has_value()};
  try {
    if (options.keys_file) {
      machine.load_script([&](const pc::KeyScriptSink& sink) {
        return read_key_script(*options.keys_file, parse, sink);
      });
    } else {
      machine.load_script(pc::parse_key_script(options.keys.value_or(""), parse));
    }
  } catch (const pc::KeyScriptError& error) {
    if (!options.keys_file) {
      tell(name, std::string("--keys: ") + error.what());
      return false;
    }
    // A file of many lines: its line and column find the mistake.
    std::string message = error.what();
    const std::string at = "at position " + std::to_string(error.position());
    message.insert(at.size(), " (line " + std::to_string(error.line()) + ", column " +
                                  std::to_string(error.column()) + ")");
    tell(name, "--keys-file " + *options.keys_file + ": " + message);
    return false;
  } catch (const std::system_error& error) {
    tell(name, "cannot read " + *options.keys_file + ": " + std::strerror(error.code().value()));
    return false;
  }
  return true;
}

// The run itself, on a machine with its script loaded and outputs that are ready.
int run_simulated(const std::string& name, const RunOptions& options, const ProgramEntry& program,
                  pc::sim::SimMachine& machine, RunOutputs& outputs) {
  pc::audio::SoundFileSink files(outputs.sound_files(),
                                 pc::audio::SoundFileSink::Batching::whole_pages);
  std::optional<pc::audio::OrderedRenderer> sound;
  if (!outputs.sound_files().empty()) sound.emplace(options.sound, files);

  if (outputs.events()) machine.add_port_listener(outputs.events());
  if (sound) machine.add_port_listener(&*sound);
  RunHistory history(name, options, false, machine.now());

  const RunEnd end =
      run_program(program, machine, nullptr, history.recorder(), history.course_source());

  if (const auto message = end_message(end)) tell(name, *message);
  for (const std::string& line : history.finish()) tell(name, line);
  if (outputs.events()) machine.remove_port_listener(outputs.events());
  if (sound) {
    machine.remove_port_listener(&*sound);
    sound->finish(machine.now());
    files.flush();  // the files' failures are the outputs' to tell
  }
  try {
    outputs.finish(machine.video().snapshot());
  } catch (const OutputProblems& failures) {
    return cannot_write(name, failures.lines());
  }
  return exit_status(end);
}

}  // namespace

int run_headless(const std::string& name, const RunOptions& options, const ProgramEntry& program) {
  pc::MachineConfig config;
  config.clock_at_start = options.clock;
  pc::sim::SimMachine machine(config);
  machine.set_time_limit(options.max_time);
  if (!load_key_script(name, options, machine)) return 2;
  try {
    RunOutputs outputs(output_paths(options, false));
    return run_simulated(name, options, program, machine, outputs);
  } catch (const OutputProblems& problems) {
    return cannot_write(name, problems.lines());  // outputs that keep the run from starting
  }
}

}  // namespace run
