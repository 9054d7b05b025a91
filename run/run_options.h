#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "pc/audio/sound_settings.h"
#include "pc/machine_time.h"
#include "pc/time_of_day.h"

namespace run {

using pc::Nanoseconds;

// A headless run that goes on this long in virtual time is a runaway.
inline constexpr Nanoseconds kDefaultMaxTime = pc::seconds(100LL * 60 * 60);

// The command line both programs share.
struct RunOptions {
  std::optional<std::string> keys;         // run on the simulator with this key script
  std::optional<std::string> keys_file;    // ... or with the script in this file ("-": stdin)
  Nanoseconds max_time = kDefaultMaxTime;  // virtual time a headless run may last
  pc::TimeOfDay clock;                     // simulated time of day at start
  std::optional<std::string> screen_file;
  std::optional<std::string> events_file;
  std::optional<std::string> wav_file;     // write the speaker's sound as WAV (any run)
  std::optional<std::string> record_file;  // ... in the format of the file's extension
  pc::audio::SoundSettings sound;
  bool window = false;       // run in a window of its own instead of the terminal
  bool aspect_4_3 = false;   // the window's picture at the PC monitor's 4:3
  bool full_screen = false;  // the window starts full screen
  // The learner's history: recorded in `history_file` (or the default place, in terminal runs)
  // unless `no_history`; `report` prints it instead of running.
  std::optional<std::string> history_file;
  bool no_history = false;
  bool report = false;
  std::optional<std::string> report_since;  // YYYY-MM-DD
  std::optional<int> report_last;           // sessions
  std::string report_format = "text";       // text, csv or json
  bool report_detail = false;               // the text has the full tables too
  // Merges the history in this file into the history (`history_file` or the default place)
  // instead of running.
  std::optional<std::string> history_merge;
  bool help = false;
  bool version = false;
};

// A command line the programs refuse: its what() is the one line that says why.
class RunOptionsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An option of one program only, beside the shared ones: its name, its value as the list and
// the usage line show it (none for a switch), its help (lines after the first are indented
// under it), and what it does with the value (throws std::invalid_argument, with the line to
// show, to refuse it). One that needs the history is refused where none is kept (--no-history,
// a headless run without --history) and with --report.
struct ProgramOption {
  std::string name;
  std::string value;
  std::string synopsis;
  std::string help;
  std::function<void(const std::string&)> apply;
  bool needs_history = false;
};

// Throws RunOptionsError for a command line it refuses.
RunOptions parse_run_options(const std::vector<std::string>& args,
                             const std::vector<ProgramOption>& program_options = {});

// The --help text.
std::string run_options_usage(const std::string& program,
                              const std::vector<ProgramOption>& program_options = {});

// The programs' version, and the --version text.
inline constexpr const char* program_version = "0.1.0";
std::string run_options_version(const std::string& program);

}  // namespace run
