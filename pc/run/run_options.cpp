/*
 * Reads the command line into a RunOptions or stops at the first mistake with a message, and
 * builds the help and version texts. The loop goes from left to right, and a value may follow an
 * option after '=' or as the next argument; when an option is repeated, the later value replaces
 * the earlier one. Which options may be combined is judged after the loop, so their order on the
 * command line does not matter.
 */
#include "pc/run/run_options.h"

namespace pc {
namespace {

// A count from 1 to 1 000 000.
std::optional<int> parse_count(const std::string& text) {
  // Seven digits are enough for 1 000 000 and keep value at 9 999 999 or less, so the int cannot
  // overflow before the range is checked.
  if (text.empty() || text.size() > 7) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    // Signs and spaces are refused too, so "+5" is no count.
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value < 1 || value > 1'000'000) return std::nullopt;
  return value;
}

// A level from 0 to 100. Unlike in a count, 0 is accepted; with at most three characters, "007"
// reads as 7 and "0050" is refused.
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
  // options.clock holds a time even when --clock is absent, so a flag has to record that it was
  // given; otherwise --clock 00:00:00.00 without --keys could not be told from no --clock.
  bool clock_given = false;
  bool format_given = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Only the first '=' splits, so --keys=a=b has the value "a=b". --screen= gives an empty
    // value, which is not the same as none: the next argument is then left alone. The value is
    // copied out before name is cut.
    if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    if (name == "--help" || name == "-h") {
      options.help = true;
      continue;
    }
    if (name == "--version") {
      options.version = true;
      continue;
    }
    if (name == "--no-history") {
      options.no_history = true;
      continue;
    }
    if (name == "--report") {
      options.report = true;
      continue;
    }
    // Each name listed here needs a branch in the chain below. The chain's last else stores the
    // value as the events file, so a name added only here would end up there.
    const bool takes_value = name == "--keys" || name == "--clock" || name == "--screen" ||
                             name == "--events" || name == "--wav" || name == "--tone" ||
                             name == "--volume" || name == "--history" || name == "--since" ||
                             name == "--last" || name == "--report-format";
    if (!takes_value) return RunOptionsError{"unknown option '" + args[i] + "'"};
    if (!value) {
      if (i + 1 >= args.size()) return RunOptionsError{name + " needs a value"};
      // The next argument is taken whatever it looks like, so --volume -1 reaches parse_volume and
      // --keys --help makes "--help" the script. The increment keeps the loop from reading it
      // again as an option.
      value = args[++i];
    }
    if (name == "--keys") {
      options.keys = *value;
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
    } else if (name == "--history") {
      if (value->empty()) return RunOptionsError{"--history needs a file name"};
      options.history_file = *value;
    } else if (name == "--since") {
      options.report_since = *value;  // checked as a date by the report
    } else if (name == "--last") {
      const auto last = parse_count(*value);
      if (!last) return RunOptionsError{"--last takes a number of sessions, not '" + *value + "'"};
      options.report_last = *last;
    } else if (name == "--report-format") {
      if (*value != "text" && *value != "csv" && *value != "json") {
        return RunOptionsError{"--report-format takes text, csv or json, not '" + *value + "'"};
      }
      options.report_format = *value;
      format_given = true;
    } else {
      // Of the names let through above, only --events is left here.
      options.events_file = *value;
    }
  }
  if (options.history_file && options.no_history) {
    return RunOptionsError{"--history and --no-history exclude each other"};
  }
  if (!options.report && (options.report_since || options.report_last || format_given)) {
    return RunOptionsError{"--since, --last and --report-format go with --report"};
  }
  if (options.report && (options.keys || options.no_history || options.wav_file)) {
    return RunOptionsError{
        "--report prints the history and runs nothing: it goes with --history, "
        "--since, --last and --report-format only"};
  }
  // --wav, --tone and --volume are absent from this check because they serve terminal runs as well
  // as headless ones.
  if (!options.keys && (clock_given || options.screen_file || options.events_file)) {
    return RunOptionsError{"--clock, --screen and --events go with --keys"};
  }
  return options;
}

// The default level comes from a constant. The rest is plain text, so a change to an option or
// another default has to be made here by hand as well.
std::string run_options_usage(const std::string& program) {
  return "usage: " + program +
         " [--keys SCRIPT [--clock HH:MM:SS.hh] [--screen FILE] [--events FILE]]\n"
         "       [--wav FILE] [--tone square|soft] [--volume 0-100] [--history FILE | "
         "--no-history]\n"
         "       " +
         program +
         " --report [--history FILE] [--since YYYY-MM-DD] [--last N]\n"
         "       [--report-format text|csv|json]\n"
         "\n"
         "Without options the program runs on this terminal with sound.\n"
         "  --keys SCRIPT   run headless on the simulated machine, typing SCRIPT: plain "
         "characters\n"
         "                  type themselves, {Enter} {Esc} {F9} {Alt-X} {Ctrl-C} {Ctrl-Break} ... "
         "name\n"
         "                  keys, {wait 500ms} or {wait 2s} lets time pass, {{ types a brace\n"
         "  --clock T       time of day at start of the headless run (default 00:00:00.00)\n"
         "  --screen FILE   write the final screen as JSON\n"
         "  --events FILE   write every timer and speaker port write as JSON lines\n"
         "  --wav FILE      also write the sound as 48 kHz 16-bit mono WAV\n"
         "  --tone T        square: the speaker's own tone (default); soft: a sine with soft "
         "edges\n"
         "  --volume N      level in percent of full scale (default " +
         std::to_string(audio::kDefaultVolumePercent) +
         ")\n"
         "  --history FILE  keep the learner's history in FILE (default, in terminal runs:\n"
         "                  $XDG_DATA_HOME/morse-trainers/history.sqlite3, or "
         "~/.local/share/...);\n"
         "                  headless runs record only with --history\n"
         "  --no-history    record nothing\n"
         "  --report        print the history's report and exit: weakest characters and the\n"
         "                  trend by day, or minutes by group and speed\n"
         "  --since DATE    the report covers sessions from DATE (YYYY-MM-DD) on\n"
         "  --last N        the report covers the last N sessions\n"
         "  --report-format text (default: a chart and colours on a terminal), csv or json\n"
         "  --version       print the version\n"
         "  --help          print this text\n"
         "\n"
         "On the terminal (at least 80 x 25):\n"
         "  Alt-1 .. Alt-9, Alt-0   F1 .. F10, for terminals that keep function keys to "
         "themselves\n"
         "  Ctrl-\\                  Ctrl-Break\n"
         "  Ctrl-]                  emergency exit: ends the program and restores the "
         "terminal\n"
         "                          (press it twice if the program does not stop)\n";
}

// Ends in a line break because launch prints the text as it is.
std::string run_options_version(const std::string& program) {
  return program + " " + program_version + "\n";
}

}  // namespace pc
