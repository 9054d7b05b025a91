#pragma once

#include <cstdint>
#include <optional>

#include "history/events.h"
#include "history/recorder.h"

namespace history {

// What grouptrainer tells the history: its setting at the start of the loop and after every
// key (a new stretch of time begins whenever it changed), every practice character sent, every
// learn-mode character typed, and the end. Without a recorder it does nothing.
class TrainerLog {
 public:
  TrainerLog() = default;
  explicit TrainerLog(Recorder& recorder) : recorder_(&recorder) {}

  // The setting as it is now; recorded only when it differs from the last one.
  void setting_is(std::int64_t at_ns, const TrainerSetting& setting);
  void character_sent(std::int64_t at_ns, char character);
  void character_typed(std::int64_t at_ns, char character);
  void ended(std::int64_t at_ns);

 private:
  Recorder* recorder_ = nullptr;
  std::optional<TrainerSetting> last_;
};

// What changed between two settings ("wpm_rate", "group", ...; several: the first of them in
// the order of TrainerSetting).
const char* change_between(const TrainerSetting& before, const TrainerSetting& after);

}  // namespace history
