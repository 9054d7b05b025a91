#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pc/audio/sound_settings.h"
#include "pc/time_of_day.h"

namespace pc {

// The command line both programs share.
struct RunOptions {
  std::optional<std::string> keys;  // run on the simulator with this key script
  TimeOfDay clock;                  // simulated time of day at start
  std::optional<std::string> screen_file;
  std::optional<std::string> events_file;
  std::optional<std::string> wav_file;  // write the speaker's sound as WAV (any run)
  audio::SoundSettings sound;
  bool window = false;       // run in a window of its own instead of the terminal
  bool aspect_4_3 = false;   // the window's picture at the PC monitor's 4:3
  bool full_screen = false;  // the window starts full screen
  bool help = false;
  bool version = false;
};

struct RunOptionsError {
  std::string message;
};

std::variant<RunOptions, RunOptionsError> parse_run_options(const std::vector<std::string>& args);

// The --help text.
std::string run_options_usage(const std::string& program);

// The --version text.
std::string run_options_version(const std::string& program);

}  // namespace pc
