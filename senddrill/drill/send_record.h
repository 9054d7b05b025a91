#pragma once

#include <string>
#include <vector>

#include "history/recorder.h"
#include "senddrill/drill/send_settings.h"
#include "senddrill/keying/timing_analysis.h"

namespace senddrill {

// What the sending drill tells the history: each round's start with its settings, every
// character of every line as sent (its target, what was read, its marks and spaces in
// milliseconds), each round's end, and the session's.
class SendRecord {
 public:
  explicit SendRecord(history::Recorder& recorder) : recorder_(recorder) {}

  void round_started(pc::Nanoseconds at, const SendSettings& settings, const std::string& material);
  // A line as timed; a character asked for but not sent has no marks and is stamped `at`.
  void line_sent(pc::Nanoseconds at, const std::vector<CharacterTiming>& line);
  void round_ended(pc::Nanoseconds at, const RoundFigures& figures);
  void ended(pc::Nanoseconds at);

 private:
  history::Recorder& recorder_;
};

}  // namespace senddrill
