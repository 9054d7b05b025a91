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
// The history's events of a line as timed: a character asked for but not sent has no marks and
// is stamped `at`.
std::vector<history::CharacterSent> sent_characters(pc::Nanoseconds at,
                                                    const std::vector<CharacterTiming>& line);

class SendRecord {
 public:
  explicit SendRecord(history::Recorder& recorder) : recorder_(recorder) {}

  void round_started(pc::Nanoseconds at, const SendSettings& settings, const std::string& material);
  void line_sent(const std::vector<history::CharacterSent>& line);
  void round_ended(pc::Nanoseconds at, int asked, int right, const std::string& rating);
  void ended(pc::Nanoseconds at);

 private:
  history::Recorder& recorder_;
};

}  // namespace senddrill
