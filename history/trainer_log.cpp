/*
 * Passes a trainer session's events to a recorder, and does nothing when there is none. The last
 * setting is remembered, so a setting is recorded only when it differs.
 */
#include "history/trainer_log.h"

namespace history {

// Names the first difference in this order, even if several fields changed. "mode" is the answer
// when none of these differ, so the two settings must not be equal.
const char* change_between(const TrainerSetting& before, const TrainerSetting& after) {
  if (before.wpm_rate != after.wpm_rate) return "wpm_rate";
  if (before.char_rate != after.char_rate) return "char_rate";
  if (before.frequency != after.frequency) return "frequency";
  if (before.group != after.group) return "group";
  if (before.previous_groups != after.previous_groups) return "previous_groups";
  return "mode";
}

void TrainerLog::setting_is(std::int64_t at_ns, const TrainerSetting& setting) {
  if (recorder_ == nullptr || last_ == setting) return;
  recorder_->record(
      SettingChanged{at_ns, last_ ? change_between(*last_, setting) : "start", setting});
  last_ = setting;
}

void TrainerLog::character_sent(std::int64_t at_ns, char character) {
  if (recorder_ != nullptr) recorder_->record(TrainerCharacter{at_ns, true, character});
}

void TrainerLog::character_typed(std::int64_t at_ns, char character) {
  if (recorder_ != nullptr) recorder_->record(TrainerCharacter{at_ns, false, character});
}

void TrainerLog::ended(std::int64_t at_ns) {
  if (recorder_ != nullptr) recorder_->record(SessionEnded{at_ns});
}

}  // namespace history
