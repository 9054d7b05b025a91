#pragma once

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "history/recorder.h"
#include "history/send_figures.h"
#include "pc/machine_fwd.h"
#include "senddrill/console/console.h"
#include "senddrill/drill/key_input.h"
#include "senddrill/drill/material.h"
#include "senddrill/drill/send_record.h"
#include "senddrill/drill/send_settings.h"
#include "senddrill/keying/fist_decoder.h"
#include "senddrill/keying/timing_analysis.h"

namespace senddrill {

// The program's failure where the front end cannot report key releases: one line that fits
// 80 columns with the program's name before it, naming the window and the page.
inline constexpr const char* kNoReleasesText =
    "the terminal reports no key releases: use --window or senddrill.html";

// The sending drill: start-up, then rounds of lines to send, each line read as it is keyed
// and timed after it, each round summed up, until the learner wants no more.
class SendDrillProgram {
 public:
  // The characters the learner has sent worst, at most `count`, from the history (empty: none).
  using WeakestSent = std::function<std::string(int count)>;

  SendDrillProgram(pc::Machine& machine, history::Recorder& recorder, WeakestSent weakest_sent = {},
                   const KeyPlaces& keys = {});
  int run();

 private:
  void run_round(const SendSettings& settings);
  // A line as sent: what was read, timed against its target, and the learner's dot on it.
  struct SentLine {
    std::vector<CharacterTiming> characters;
    double dot_ms = 0;
  };
  // Keys one line until it ends (all its characters read, or the key up for long enough) or
  // Escape.
  SentLine send_line(KeyInput& input, FistDecoder& decoder, const std::string& target);
  void draw_header(const SendSettings& settings, const RoundMaterial& material);
  void draw_read(const LineReading& reading, const std::string& target);
  bool another_round();
  // The characters sent worst, worst first: from the history where it has them, else from this
  // session's sending; and where they came from.
  std::pair<std::string, WeakestFrom> weakest() const;

  Console console_;
  SendRecord record_;
  std::mt19937 random_;
  WeakestSent weakest_sent_;
  KeyPlaces keys_;
  history::SendRanking session_;
  bool free_sending_ = false;
};

}  // namespace senddrill
