#pragma once

#include <cstdint>
#include <string>

#include "history/events.h"

namespace history {

class Recorder;

// What copydrill tells the history, at the moments its rounds already have. Without a recorder
// it does nothing.
class DrillLog {
 public:
  explicit DrillLog(Recorder* recorder = nullptr) : recorder_(recorder) {}

  bool recording() const { return recorder_ != nullptr; }

  void round_started(std::int64_t at_ns, double speed, double tempo, double character_count) const;
  void character_started(int number, char character) const;
  void key_judged(int code, std::int64_t pass, Judgement judgement) const;
  void round_ended(double good_count, double bad_count, double reaction_factor,
                   const std::string& rating) const;

 private:
  Recorder* recorder_;
};

}  // namespace history
