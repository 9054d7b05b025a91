/*
 * Turns a command line into RunOptions and prints the usage and version texts. One table of rows
 * drives both parsing and help: a row holds an option's name, its place in the usage line, its
 * help and a function that checks a value and stores it. options_with() copies the shared table
 * and puts the program's own rows before the history ones. parse_run_options() takes the arguments
 * through that table, gathers the results in Parsed, and then tests the combination as a whole, so
 * that compatibility does not depend on the order in which options were typed.
 */
#include "run/run_options.h"

#include <algorithm>
#include <functional>
#include <utility>

#include "pc/audio/sound_file_format.h"
#include "pc/sim/duration.h"
#include "pc/sim/key_script.h"

namespace run {
namespace {

using pc::DurationUnits;
using pc::TimeOfDay;
namespace audio = pc::audio;

std::optional<int> parse_volume(const std::string& text) {
  // The length limit comes before the arithmetic, so a long run of digits cannot overflow the int.
  // Leading zeros are accepted: "075" goes 0, 7, 75. A sign, a space or a percent sign is refused
  // by the digit test.
  if (text.empty() || text.size() > 3) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value > 100) return std::nullopt;
  return value;
}

// A count from 1 to 1 000 000.
std::optional<int> parse_count(const std::string& text) {
  if (text.empty() || text.size() > 7) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  // The digit loop lets "0" and "000" through, so zero is refused here.
  if (value < 1) return std::nullopt;
  return value;
}

// Working state of one parse. The flags record that an option was typed, which its stored value
// cannot tell: "--report-format text" or "--aspect square" leaves the same setting as the default,
// yet must still be refused without --report or --window.
struct Parsed {
  RunOptions options;
  bool clock_given = false;
  bool max_time_given = false;
  bool aspect_given = false;
  bool format_given = false;
  std::string needing_history;  // the first option given that needs the history
};

// Where an option shows in the usage line.
enum class Place {
  headless_lead,  // opens the bracket of the headless options
  headless_or,    // the other way to open it: after a bar
  headless,       // inside it
  window_lead,    // opens the bracket of the window's options
  window,         // inside it
  sound,          // the line of the sound options
  own,            // the line of the program's own options
  history,        // the line of the history's options
  report_lead,    // begins the report's usage line
  report,         // on it
  merge_lead,     // the history merge's usage line
  info,           // only in the list
};

// A row serves the parser and the usage text alike, so a new shared option needs no change
// elsewhere unless it restricts or requires others; those rules are checked at the end of
// parse_run_options().
struct Option {
  std::string name;
  // Also decides the parsing: an option with an empty text here refuses a value, and one with any
  // text here demands it.
  std::string value;     // its value in the list; empty for a switch
  std::string synopsis;  // its value in the usage line, when other than `value`
  Place place;
  std::string help;  // lines after the first are indented under it
  // Takes the value (empty for a switch); throws RunOptionsError when it is refused.
  std::function<void(Parsed&, const std::string&)> apply;
  // Matched when parsing but not printed in the usage, so a short form has to be told in the help
  // text if users are to see it.
  std::string alias = {};
};

// Row order is the order of the usage line and the list. The lead row of a group must precede the
// rest of it, because it opens the bracket that the last word of the group closes, and the history
// rows must stay together after the sound ones for options_with() to insert between them.
const std::vector<Option>& option_table() {
  static const std::vector<Option> table = {
      {"--window", "", "", Place::window_lead,
       "run in a window of its own, showing the PC's screen exactly;\n"
       "it scales by whole multiples as it is resized, Alt-Enter\n"
       "switches full screen, Pause and Ctrl-\\ are Ctrl-Break;\n"
       "closing it ends the program",
       [](Parsed& p, const std::string&) { p.options.window = true; }},
      {"--aspect", "A", "4:3|square", Place::window,
       "in the window: 4:3 as the PC's monitor showed it, or square\npixels (default)",
       [](Parsed& p, const std::string& v) {
         if (v != "4:3" && v != "square")
           throw RunOptionsError("--aspect takes 4:3 or square, not '" + v + "'");
         p.options.aspect_4_3 = v == "4:3";
         p.aspect_given = true;
       }},
      {"--full-screen", "", "", Place::window, "start the window full screen",
       [](Parsed& p, const std::string&) { p.options.full_screen = true; }},
      {"--keys", "SCRIPT", "", Place::headless_lead,
       "run headless on the simulated machine, typing SCRIPT:\n"
       "plain characters type themselves, {Enter} {Esc} {F9}\n"
       "{Alt-X} {Ctrl-C} {Ctrl-Break} ... name keys, {wait 500ms}\n"
       "or {wait 2s} lets time pass, {{ types a brace",
       [](Parsed& p, const std::string& v) { p.options.keys = v; }},
      {"--keys-file", "FILE", "", Place::headless_or,
       "the same with the script in FILE (- for standard input);\n"
       "line breaks in it type nothing; at most " +
           std::to_string(pc::kMaxScriptKeys) + " keys",
       [](Parsed& p, const std::string& v) { p.options.keys_file = v; }},
      {"--clock", "T", "HH:MM:SS.hh", Place::headless,
       "time of day at start of the headless run\n(default 00:00:00.00)",
       [](Parsed& p, const std::string& v) {
         // The setting is assigned after the test, so a refused value never reaches the options.
         const auto clock = TimeOfDay::parse(v);
         if (!clock) throw RunOptionsError("--clock takes HH:MM:SS.hh, not '" + v + "'");
         p.options.clock = *clock;
         p.clock_given = true;
       }},
      {"--max-time", "T", "", Place::headless,
       "end the headless run after T of virtual time, such as 90m\nor 30s (default " +
           pc::format_duration(kDefaultMaxTime) + ")",
       [](Parsed& p, const std::string& v) {
         // Zero parses as a duration but is refused with the unreadable ones, since a run needs
         // some virtual time to go through.
         const auto limit = pc::parse_duration(v, DurationUnits::up_to_hours);
         if (!limit || *limit <= 0) {
           throw RunOptionsError("--max-time takes a duration such as 100h, 90m or 30s, not '" + v +
                                 "'");
         }
         p.options.max_time = *limit;
         p.max_time_given = true;
       }},
      {"--screen", "FILE", "", Place::headless, "write the final screen as JSON",
       [](Parsed& p, const std::string& v) { p.options.screen_file = v; }},
      {"--events", "FILE", "", Place::headless,
       "write every timer and speaker port write as JSON lines",
       [](Parsed& p, const std::string& v) { p.options.events_file = v; }},
      {"--wav", "FILE", "", Place::sound,
       "also write the sound as 48 kHz 16-bit mono WAV (RF64\n"
       "beyond 4 GiB; a file it can seek in, not a pipe)",
       [](Parsed& p, const std::string& v) { p.options.wav_file = v; }},
      {"--record", "FILE", "", Place::sound,
       "also write the sound in the format of the file's\nextension: " +
           audio::sound_file_extensions(),
       [](Parsed& p, const std::string& v) {
         // The extension picks the format, so a name without a known one is refused now, before a
         // run starts.
         if (!audio::sound_file_format_for(v)) {
           throw RunOptionsError("--record takes a file ending in " +
                                 audio::sound_file_extensions() + ", not '" + v + "'");
         }
         p.options.record_file = v;
       }},
      {"--tone", "T", "square|soft", Place::sound,
       "square: the speaker's own tone (default); soft: a sine\nwith soft edges",
       [](Parsed& p, const std::string& v) {
         if (v == "square") {
           p.options.sound.tone = audio::ToneShape::square;
         } else if (v == "soft") {
           p.options.sound.tone = audio::ToneShape::soft;
         } else {
           throw RunOptionsError("--tone takes square or soft, not '" + v + "'");
         }
       }},
      {"--volume", "N", "0-100", Place::sound,
       "level in percent of full scale (default " + std::to_string(audio::kDefaultVolumePercent) +
           ")",
       [](Parsed& p, const std::string& v) {
         const auto volume = parse_volume(v);
         if (!volume) throw RunOptionsError("--volume takes 0 to 100, not '" + v + "'");
         p.options.sound.volume_percent = *volume;
       }},
      {"--history", "FILE", "", Place::history,
       "keep the learner's history in FILE (default, in terminal and\n"
       "window runs: $XDG_DATA_HOME/morse-trainers/history.sqlite3,\n"
       "or ~/.local/share/...); headless runs record only with it",
       [](Parsed& p, const std::string& v) {
         // "--history=" reaches this with an empty value. It must not be stored: history_path()
         // would return an empty path, which means that no history is kept.
         if (v.empty()) throw RunOptionsError("--history needs a file name");
         p.options.history_file = v;
       }},
      {"--no-history", "", "", Place::history, "record nothing",
       [](Parsed& p, const std::string&) { p.options.no_history = true; }},
      {"--report", "", "", Place::report_lead,
       "print the report of the history and exit: what to work on,\n"
       "confusions, the course and a calendar (copydrill), minutes\n"
       "by group and speed (grouptrainer)",
       [](Parsed& p, const std::string&) { p.options.report = true; }},
      {"--since", "DATE", "YYYY-MM-DD", Place::report,
       "the report covers the sessions from DATE (YYYY-MM-DD) on",
       [](Parsed& p, const std::string& v) {
         p.options.report_since = v;  // checked as a date by the report
       }},
      {"--last", "N", "", Place::report, "the report covers the last N sessions",
       [](Parsed& p, const std::string& v) {
         const auto last = parse_count(v);
         if (!last) throw RunOptionsError("--last takes a number of sessions, not '" + v + "'");
         p.options.report_last = *last;
       }},
      {"--report-format", "F", "text|csv|json", Place::report,
       "text, csv or json (on a terminal, text has colours and a\n"
       "chart)",
       [](Parsed& p, const std::string& v) {
         if (v != "text" && v != "csv" && v != "json") {
           throw RunOptionsError("--report-format takes text, csv or json, not '" + v + "'");
         }
         p.options.report_format = v;
         p.format_given = true;
       }},
      {"--report-detail", "", "", Place::report,
       "with the report: the full tables after the summary, every\n"
       "character and every day (CSV and JSON always have them)",
       [](Parsed& p, const std::string&) { p.options.report_detail = true; }},
      {"--history-merge", "FILE", "", Place::merge_lead,
       "merge the history in FILE (a page's Export, another\n"
       "computer's) into this one and exit, keeping every session\n"
       "of both once; FILE is only read (refused when damaged, not\n"
       "a history or from a newer version)",
       [](Parsed& p, const std::string& v) {
         if (v.empty()) throw RunOptionsError("--history-merge needs a file name");
         p.options.history_merge = v;
       }},
      {"--version", "", "", Place::info, "print the version",
       [](Parsed& p, const std::string&) { p.options.version = true; }},
      {"--help", "", "", Place::info, "print this text",
       [](Parsed& p, const std::string&) { p.options.help = true; }, "-h"},
  };
  return table;
}

// The shared options with the program's own after the sound options.
std::vector<Option> options_with(const std::vector<ProgramOption>& program_options) {
  // A copy, because the shared table is static and const, while each program adds rows of its own.
  std::vector<Option> options = option_table();
  const auto history = std::find_if(options.begin(), options.end(),
                                    [](const Option& o) { return o.place == Place::history; });
  // The program's rows are collected apart from `options`, since appending to that vector could
  // move its elements and invalidate the `history` iterator found above.
  std::vector<Option> own;
  for (const ProgramOption& p : program_options) {
    // The wrapper copies what it needs out of `p`, so the finished row does not depend on the
    // lifetime of program_options.
    own.push_back({p.name, p.value, p.synopsis, Place::own, p.help,
                   [apply = p.apply, name = p.name, needs_history = p.needs_history](
                       Parsed& parsed, const std::string& value) {
                     // A program's own option reports a bad value as std::invalid_argument; it is
                     // turned into RunOptionsError here so that callers see one kind of refusal,
                     // with the program's message kept.
                     try {
                       apply(value);
                     } catch (const std::invalid_argument& refused) {
                       throw RunOptionsError(refused.what());
                     }
                     // Set after apply() has accepted the value, and just for the first such
                     // option: with two of them given, the later error message names the one typed
                     // first.
                     if (needs_history && parsed.needing_history.empty()) {
                       parsed.needing_history = name;
                     }
                   }});
  }
  options.insert(history, own.begin(), own.end());
  return options;
}

const Option* find_option(const std::vector<Option>& options, const std::string& name) {
  for (const Option& option : options) {
    // The test for an empty alias matters: without it an empty argument would equal the missing
    // alias of the first row and be taken for --window.
    if (name == option.name || (!option.alias.empty() && name == option.alias)) return &option;
  }
  return nullptr;
}

}  // namespace

// Reads the arguments one by one, applying each as it goes, and then checks them together. It
// throws at the first refusal, so the user is told of one problem at a time. A shared option given
// twice keeps its last value: "--volume 10 --volume 20" gives 20.
RunOptions parse_run_options(const std::vector<std::string>& args,
                             const std::vector<ProgramOption>& program_options) {
  const std::vector<Option> table = options_with(program_options);
  Parsed parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Splits at the first equals sign, so "--history=a=b" has the value "a=b". Arguments that do
    // not begin with two dashes are left whole, which is why "-h=x" is an unknown option and not a
    // switch with a value.
    if (const auto equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    const Option* option = find_option(table, name);
    if (option == nullptr) throw RunOptionsError("unknown option '" + args[i] + "'");
    if (option->value.empty()) {
      // "--window=" is refused too: its value is empty but present, and presence is what is
      // tested.
      if (value) throw RunOptionsError(name + " takes no value");
      value = std::string();
    } else if (!value) {
      if (i + 1 >= args.size()) throw RunOptionsError(name + " needs a value");
      // Takes the next argument whatever it looks like and steps over it. In "--volume --window"
      // the second word becomes the volume's value and is refused as such, not read as an option.
      value = args[++i];
    }
    option->apply(parsed, *value);
  }
  const RunOptions& options = parsed.options;
  // The checks from here on test whether an option is present, not whether its text is empty, so
  // "--keys=" still asks for a headless run.
  if (options.keys && options.keys_file) {
    throw RunOptionsError("give the key script with --keys or with --keys-file, not both");
  }
  if (!options.keys && !options.keys_file &&
      (parsed.clock_given || parsed.max_time_given || options.screen_file || options.events_file)) {
    throw RunOptionsError(
        "--clock, --max-time, --screen and --events go with --keys or --keys-file");
  }
  if ((options.keys || options.keys_file) && options.window) {
    throw RunOptionsError("--window and --keys (or --keys-file) exclude each other");
  }
  if (!options.window && (parsed.aspect_given || options.full_screen)) {
    throw RunOptionsError("--aspect and --full-screen go with --window");
  }
  if (options.history_file && options.no_history) {
    throw RunOptionsError("--history and --no-history exclude each other");
  }
  if (!options.report && (options.report_since || options.report_last || parsed.format_given ||
                          options.report_detail)) {
    throw RunOptionsError("--since, --last, --report-format and --report-detail go with --report");
  }
  if (!parsed.needing_history.empty() && options.no_history) {
    throw RunOptionsError(parsed.needing_history +
                          " needs the history: it does not go with --no-history");
  }
  // A terminal or window run can fall back on the default place, but history_path() gives a
  // headless run none, so here the file has to be named.
  if (!parsed.needing_history.empty() && (options.keys || options.keys_file) &&
      !options.history_file) {
    throw RunOptionsError(
        parsed.needing_history +
        " needs --history FILE in a headless run, which records nothing without it");
  }
  if (options.report && (options.keys || options.window || options.no_history || options.wav_file ||
                         !parsed.needing_history.empty())) {
    throw RunOptionsError(
        "--report prints the history and runs nothing: it goes with --history, --since, --last, "
        "--report-format and --report-detail only");
  }
  // Options that depend on another need no mention: --since requires --report, --aspect requires
  // --window and --clock requires a key script, so the earlier checks and this one together
  // already rule them out.
  if (options.history_merge && (options.report || options.keys || options.keys_file ||
                                options.window || options.no_history || options.wav_file ||
                                options.record_file || !parsed.needing_history.empty())) {
    throw RunOptionsError(
        "--history-merge merges a file into the history and runs nothing: it goes with "
        "--history only");
  }
  return parsed.options;
}

std::string run_options_usage(const std::string& program,
                              const std::vector<ProgramOption>& program_options) {
  const std::vector<Option> table = options_with(program_options);
  // The usage line: the headless options in one bracket, the window's in another, the sound
  // options, the program's own and the history's after, then the report's own form; each group
  // on lines of its own, wrapped to 80 columns.
  std::vector<std::string> headless;
  std::vector<std::string> window;
  std::vector<std::string> sound;
  std::vector<std::string> own;
  std::vector<std::string> history;
  // The report and the merge are separate ways to call the program, so their groups begin with its
  // name where the others begin with a bracket.
  std::vector<std::string> report{program};
  std::vector<std::string> merge{program};
  for (const Option& o : table) {
    if (o.place == Place::info) continue;
    const bool in_window = o.place == Place::window_lead || o.place == Place::window;
    const bool in_report = o.place == Place::report_lead || o.place == Place::report;
    // The final branch takes the three headless places; Place::info has been skipped above, and a
    // new Place without a branch of its own would land there as well.
    std::vector<std::string>& into = o.place == Place::sound        ? sound
                                     : o.place == Place::own        ? own
                                     : o.place == Place::history    ? history
                                     : in_window                    ? window
                                     : in_report                    ? report
                                     : o.place == Place::merge_lead ? merge
                                                                    : headless;
    // The lead words of the report and the merge get no brackets, because in those forms they are
    // required.
    if (o.place == Place::report_lead) {
      into.push_back(o.name);
      continue;
    }
    if (o.place == Place::merge_lead) {
      into.push_back(o.name + " " + o.value);
      continue;
    }
    // These words are left unclosed so that the options depending on them sit inside the same
    // bracket, as in "[--window [--aspect 4:3|square] [--full-screen]]". The outer bracket is
    // closed after the loop.
    const bool opens = o.place == Place::headless_lead || o.place == Place::headless_or ||
                       o.place == Place::window_lead;
    std::string word = o.place == Place::headless_or ? "| " : "[";
    word.append(o.name);
    const std::string& shown = o.synopsis.empty() ? o.value : o.synopsis;
    if (!shown.empty()) word.append(" ").append(shown);
    if (!opens) word += ']';
    into.push_back(std::move(word));
  }
  // back() needs a group that is not empty, which holds because the shared table has headless and
  // window rows for every program.
  headless.back() += "]";
  window.back() += "]";
  std::string text = "usage: " + program;
  // Index in `text` where the current line begins, so that text.size() - line_start is the width
  // used so far. It must be moved whenever a line break is added.
  std::size_t line_start = 0;
  for (const std::vector<std::string>* group :
       {&headless, &window, &sound, &own, &history, &report, &merge}) {
    if (group->empty()) continue;
    // The headless group goes on behind "usage: " and the program's name; the later ones start on
    // a new line, indented by 7 to stand under that name.
    if (group != &headless) {
      text.append("\n").append(7, ' ');
      line_start = text.size() - 7;
    }
    for (const std::string& word : *group) {
      // A width of 7 means that the line holds nothing but a group's indent, so its first word
      // gets neither a space nor a wrap.
      const bool opens_line = text.size() - line_start == 7;
      // The 1 is the space before the word: at width 70 a word of 9 characters just fits in 80,
      // and one of 10 moves to the next line. Words are never split, so an option stays beside its
      // value.
      if (!opens_line && text.size() - line_start + 1 + word.size() > 80) {
        text.append("\n").append(8, ' ');
        line_start = text.size() - 8;
      } else if (!opens_line) {
        text += ' ';
      }
      text += word;
    }
  }
  text +=
      "\n\nWithout --keys, --keys-file, --window, --report or --history-merge: on this\n"
      "terminal with sound.\n";
  constexpr std::size_t kHelpColumn = 20;
  for (const Option& o : table) {
    std::string line = "  " + o.name;
    if (!o.value.empty()) line.append(" ").append(o.value);
    // Pads to column 20 but leaves at least one space: "  --volume N" is 12 wide and grows to 20,
    // while "  --history-merge FILE" is 22 wide and grows to 23, its help starting later.
    line.resize(std::max(kHelpColumn, line.size() + 1), ' ');
    for (const char c : o.help) {
      line += c;
      // Further help lines are indented to column 20 even where a long option pushed the first one
      // beyond it.
      if (c == '\n') line.append(kHelpColumn, ' ');
    }
    text += line + "\n";
  }
  return text +
         "\n"
         "On the terminal (at least 80 x 25):\n"
         "  Alt-1 .. Alt-9, Alt-0   F1 .. F10 (for terminals that keep function keys)\n"
         "  Ctrl-\\                  Ctrl-Break\n"
         "  Ctrl-]                  emergency exit: ends the program and restores the\n"
         "                          terminal (press it twice if the program does not stop)\n";
}

// Uses the same program_version that RunHistory stores with a session, so a recorded session can
// be matched to what this prints.
std::string run_options_version(const std::string& program) {
  return program + " " + program_version +
         "\n"
         "Copyright (C) 2026 the morse-trainers authors\n"
         "License GPL-2.0-or-later: the GNU General Public License, version 2 or later.\n"
         "This is free software: you are free to change and redistribute it; there is NO\n"
         "WARRANTY, to the extent permitted by law. The console fonts built in are Debian's\n"
         "console-data, under the GNU GPL version 2.\n";
}

}  // namespace run
