#pragma once

#include <cstdint>
#include <string>

#include "history/events.h"
#include "history/recorder.h"

namespace history {

// What copydrill tells the history, at the moments its rounds already have. Without a recorder
// it does nothing.
class DrillLog {
 public:
  // Without a recorder, nothing is told.
  DrillLog() = default;
  explicit DrillLog(Recorder& recorder) : recorder_(&recorder) {}

  void round_started(std::int64_t at_ns, double speed, double tempo, double character_count) const;
  void character_started(int number, char character, bool shown = false) const;
  void key_judged(int code, std::int64_t pass, Judgement judgement) const;
  void round_ended(double good_count, double bad_count, double reaction_factor,
                   const std::string& rating) const;
  // The course's own moments.
  void course_started(const std::string& introduced, bool counts_record) const;
  void character_introduced(char character) const;

 private:
  Recorder* recorder_ = nullptr;
};

}  // namespace history
