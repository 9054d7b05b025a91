// The headless run: the simulated machine typing a key script, in virtual time, its sound into
// the sound files and its last screen into the screen file.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <stdexcept>

#include "pc/audio/files/sound_file_sink.h"
#include "pc/audio/ordered_renderer.h"
#include "pc/sim/key_script.h"
#include "pc/sim/sim_machine.h"
#include "run/modes.h"
#include "run/run_history.h"
#include "run/run_outputs.h"
#include "run/tell.h"

namespace run {
namespace {

// The whole of a file, or of standard input for "-"; throws std::runtime_error with the
// system's reason.
std::string read_whole_file(const std::string& path) {
  const int descriptor = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (descriptor < 0) throw std::runtime_error(std::strerror(errno));
  std::string text;
  char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(descriptor, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      const int why = got < 0 ? errno : 0;
      if (descriptor != STDIN_FILENO) ::close(descriptor);
      if (why != 0) throw std::runtime_error(std::strerror(why));
      return text;
    }
    text.append(block, static_cast<std::size_t>(got));
  }
}

// The refusal of a script from a file of many lines: its line and column find the mistake.
std::string with_line_and_column(const pc::KeyScriptError& error, std::string_view text) {
  std::string message = error.what();
  const std::string_view before = text.substr(0, error.position());
  const auto line_start = before.rfind('\n');
  const std::size_t line =
      1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
  const std::size_t column =
      error.position() - (line_start == std::string_view::npos ? 0 : line_start + 1) + 1;
  const std::string at = "at position " + std::to_string(error.position());
  message.insert(at.size(),
                 " (line " + std::to_string(line) + ", column " + std::to_string(column) + ")");
  return message;
}

// The key script the options give; none, after saying why, when it cannot be had.
std::optional<pc::KeyScript> key_script(const std::string& name, const RunOptions& options) {
  std::string text = options.keys.value_or("");
  std::string source = "--keys";
  if (options.keys_file) {
    try {
      text = read_whole_file(*options.keys_file);
    } catch (const std::runtime_error& error) {
      tell(name, "cannot read " + *options.keys_file + ": " + error.what());
      return std::nullopt;
    }
    source = "--keys-file " + *options.keys_file;
  }
  try {
    return pc::parse_key_script(
        text, {.time_limit = options.max_time, .skip_line_breaks = options.keys_file.has_value()});
  } catch (const pc::KeyScriptError& error) {
    tell(name,
         source + ": " + (options.keys_file ? with_line_and_column(error, text) : error.what()));
    return std::nullopt;
  }
}

// The run itself, on outputs that are ready.
int run_simulated(const std::string& name, const RunOptions& options, const ProgramEntry& program,
                  const pc::KeyScript& script, RunOutputs& outputs) {
  pc::audio::SoundFileSink files(outputs.sound_files(),
                                 pc::audio::SoundFileSink::Batching::whole_pages);
  std::optional<pc::audio::OrderedRenderer> sound;
  if (!outputs.sound_files().empty()) sound.emplace(options.sound, files);

  pc::MachineConfig config;
  config.clock_at_start = options.clock;
  pc::sim::SimMachine machine(config);
  machine.set_time_limit(options.max_time);
  if (outputs.events()) machine.add_port_listener(outputs.events());
  if (sound) machine.add_port_listener(&*sound);
  machine.load_script(script);
  RunHistory history(name, options, false, machine.now());

  const RunEnd end = run_program(program, machine, nullptr, history.recorder());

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
  const std::optional<pc::KeyScript> script = key_script(name, options);
  if (!script) return 2;
  try {
    RunOutputs outputs(output_paths(options, false));
    return run_simulated(name, options, program, *script, outputs);
  } catch (const OutputProblems& problems) {
    return cannot_write(name, problems.lines());  // outputs that keep the run from starting
  }
}

}  // namespace run
