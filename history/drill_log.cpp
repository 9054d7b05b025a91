/*
 * Turns each call into one plain event and hands it to the recorder, if there is one; nothing is
 * kept, checked or put in order here, so judgements and the order of calls are the caller's to get
 * right.
 */
#include "history/drill_log.h"

namespace history {

void DrillLog::round_started(std::int64_t at_ns, double speed, double tempo,
                             double character_count) const {
  // The event is filled by position: speed, tempo and count are all doubles, so swapping two would
  // still compile.
  if (recorder_ != nullptr) recorder_->record(RoundStarted{at_ns, speed, tempo, character_count});
}

void DrillLog::character_started(int number, char character, bool shown) const {
  if (recorder_ != nullptr) recorder_->record(CharacterStarted{number, character, shown});
}

void DrillLog::key_judged(int code, std::int64_t pass, Judgement judgement) const {
  if (recorder_ != nullptr) recorder_->record(KeyJudged{code, pass, judgement});
}

void DrillLog::round_ended(double good_count, double bad_count, double reaction_factor,
                           const std::string& rating) const {
  if (recorder_ != nullptr) {
    recorder_->record(RoundEnded{good_count, bad_count, reaction_factor, rating});
  }
}

void DrillLog::course_started(const std::string& introduced, bool counts_record) const {
  if (recorder_ != nullptr) recorder_->record(CourseStarted{introduced, counts_record});
}

void DrillLog::character_introduced(char character) const {
  if (recorder_ != nullptr) recorder_->record(CharacterIntroduced{character});
}

}  // namespace history
