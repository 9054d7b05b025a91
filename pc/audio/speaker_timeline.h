#pragma once

#include <cstdint>
#include <vector>

#include "pc/audio/speaker_model.h"

namespace pc::audio {

// Holds speaker changes until the renderer takes them, so that each sounds at its stamp even
// when flows stamp their writes slightly out of order (the timer thread stamps the ideal tick
// time, the main flow its deadline).
//
// Changes are decoded in the order the machine performed the writes, so a change already
// includes the effect of every change that arrived before it: it holds from its own stamp on,
// and replaces waiting changes stamped at or after it.
class SpeakerTimeline {
 public:
  // A change stamped before what was already taken is late: it sounds at the first sample not
  // yet taken, and is counted.
  void add(SpeakerChange change);

  // Moves out, in time order, every change stamped before sample `horizon`.
  void take_before(std::int64_t horizon, std::vector<SpeakerChange>& out);

  std::int64_t horizon() const { return horizon_; }
  std::uint64_t late_changes() const { return late_; }
  bool empty() const { return pending_.empty(); }

 private:
  std::vector<SpeakerChange> pending_;  // in time order
  std::int64_t horizon_ = 0;
  std::uint64_t late_ = 0;
};

}  // namespace pc::audio
