/*
 * Keeps waiting changes sorted by stamp. add() drops those that a new change replaces.
 * take_before() hands over the front and moves the horizon, which never goes back.
 */
#include "pc/audio/speaker_timeline.h"

#include <algorithm>

#include "pc/audio/sample_clock.h"

namespace pc::audio {

void SpeakerTimeline::add(SpeakerChange change) {
  if (is_before_sample(change.time, horizon_)) {
    change.time = time_of_sample(horizon_);
    ++late_;
  }
  const auto later = std::find_if(pending_.begin(), pending_.end(),
                                  [&](const SpeakerChange& c) { return c.time >= change.time; });
  // With 10, 20 and 30 waiting, a change stamped 20 leaves 10 and itself, still in order.
  pending_.erase(later, pending_.end());
  pending_.push_back(change);
}

void SpeakerTimeline::take_before(std::int64_t horizon, std::vector<SpeakerChange>& out) {
  if (horizon <= horizon_) return;
  horizon_ = horizon;
  const auto end = std::find_if(pending_.begin(), pending_.end(), [&](const SpeakerChange& c) {
    return !is_before_sample(c.time, horizon);
  });
  out.insert(out.end(), pending_.begin(), end);
  pending_.erase(pending_.begin(), end);
}

}  // namespace pc::audio
