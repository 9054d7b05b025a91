#include "pc/run/run_options.h"

#include "pc/audio/sound_file_writer.h"
#include "pc/run/duration.h"

namespace pc {
namespace {

std::optional<int> parse_volume(const std::string& text) {
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 100) return std::nullopt;
  return value;
}

}  // namespace

std::variant<RunOptions, RunOptionsError> parse_run_options(const std::vector<std::string>& args) {
  RunOptions options;
  bool clock_given = false;
  bool max_time_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (name == "--help" || name == "-h" || name == "--version") {
      if (value) return RunOptionsError{name + " takes no value"};
      (name == "--version" ? options.version : options.help) = true;
      continue;
    }
    const bool takes_value = name == "--keys" || name == "--keys-file" || name == "--max-time" ||
                             name == "--clock" || name == "--screen" || name == "--events" ||
                             name == "--wav" || name == "--record" || name == "--tone" ||
                             name == "--volume";
    if (!takes_value) return RunOptionsError{"unknown option '" + args[i] + "'"};
    if (!value) {
      if (i + 1 >= args.size()) return RunOptionsError{name + " needs a value"};
      value = args[++i];
    }
    if (name == "--keys") {
      options.keys = *value;
    } else if (name == "--keys-file") {
      options.keys_file = *value;
    } else if (name == "--max-time") {
      const auto limit = parse_duration(*value, DurationUnits::up_to_hours);
      if (!limit || *limit <= 0) {
        return RunOptionsError{"--max-time takes a duration such as 100h, 90m or 30s, not '" +
                               *value + "'"};
      }
      options.max_time = *limit;
      max_time_given = true;
    } else if (name == "--record") {
      if (!audio::sound_file_format_for(*value)) {
        return RunOptionsError{"--record takes a file ending in " + audio::sound_file_extensions() +
                               ", not '" + *value + "'"};
      }
      options.record_file = *value;
    } else if (name == "--clock") {
      const auto clock = TimeOfDay::parse(*value);
      if (!clock) return RunOptionsError{"--clock takes HH:MM:SS.hh, not '" + *value + "'"};
      options.clock = *clock;
      clock_given = true;
    } else if (name == "--screen") {
      options.screen_file = *value;
    } else if (name == "--wav") {
      options.wav_file = *value;
    } else if (name == "--tone") {
      if (*value == "square") {
        options.sound.tone = audio::ToneShape::square;
      } else if (*value == "soft") {
        options.sound.tone = audio::ToneShape::soft;
      } else {
        return RunOptionsError{"--tone takes square or soft, not '" + *value + "'"};
      }
    } else if (name == "--volume") {
      const auto volume = parse_volume(*value);
      if (!volume) return RunOptionsError{"--volume takes 0 to 100, not '" + *value + "'"};
      options.sound.volume_percent = *volume;
    } else {
      options.events_file = *value;
    }
  }
  if (options.keys && options.keys_file) {
    return RunOptionsError{"give the key script with --keys or with --keys-file, not both"};
  }
  if (!options.keys && !options.keys_file &&
      (clock_given || max_time_given || options.screen_file || options.events_file)) {
    return RunOptionsError{
        "--clock, --max-time, --screen and --events go with --keys or --keys-file"};
  }
  return options;
}

std::string run_options_usage(const std::string& program) {
  return "usage: " + program +
         " [--keys SCRIPT | --keys-file FILE] [--clock HH:MM:SS.hh] [--max-time T]\n"
         "       [--screen FILE] [--events FILE] [--wav FILE] [--record FILE]\n"
         "       [--tone square|soft] [--volume 0-100]\n"
         "\n"
         "Without --keys or --keys-file the program runs on this terminal with sound.\n"
         "  --keys SCRIPT     run headless on the simulated machine, typing SCRIPT: plain\n"
         "                    characters type themselves, {Enter} {Esc} {F9} {Alt-X} {Ctrl-C}\n"
         "                    {Ctrl-Break} ... name keys, {wait 500ms} or {wait 2s} lets time\n"
         "                    pass, {{ types a brace\n"
         "  --keys-file FILE  the same with the script in FILE (- for standard input); line\n"
         "                    breaks in it type nothing\n"
         "  --clock T         time of day at start of the headless run (default 00:00:00.00)\n"
         "  --max-time T      end the headless run after T of virtual time, such as 90m or 30s\n"
         "                    (default " +
         format_duration(kDefaultMaxTime) +
         ")\n"
         "  --screen FILE     write the final screen as JSON\n"
         "  --events FILE     write every timer and speaker port write as JSON lines\n"
         "  --wav FILE        also write the sound as 48 kHz 16-bit mono WAV (RF64 beyond 4 GiB;\n"
         "                    a file it can seek in, not a pipe)\n"
         "  --record FILE     also write the sound in the format of the file's extension:\n"
         "                    " +
         audio::sound_file_extensions() +
         "\n"
         "  --tone T          square: the speaker's own tone (default); soft: a sine with soft\n"
         "                    edges\n"
         "  --volume N        level in percent of full scale (default " +
         std::to_string(audio::kDefaultVolumePercent) +
         ")\n"
         "  --version         print the version\n"
         "  --help            print this text\n"
         "\n"
         "On the terminal (at least 80 x 25):\n"
         "  Alt-1 .. Alt-9, Alt-0   F1 .. F10, for terminals that keep function keys to "
         "themselves\n"
         "  Ctrl-\\                  Ctrl-Break\n"
         "  Ctrl-]                  emergency exit: ends the program and restores the "
         "terminal\n"
         "                          (press it twice if the program does not stop)\n";
}

std::string run_options_version(const std::string& program) {
  return program + " 0.1.0\n";
}

}  // namespace pc
