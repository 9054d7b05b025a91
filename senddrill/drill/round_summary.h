#pragma once

#include "senddrill/console/console.h"
#include "senddrill/keying/timing_analysis.h"

namespace senddrill {

inline constexpr int kRatingRow = 19;
inline constexpr int kAnotherRoundRow = 22;

// The end of a round: accuracy, each timing's mean and spread against its ideal, the
// characters sent worst and why, and the rating.
void show_round_summary(Console& console, const RoundFigures& figures, bool free_sending,
                        double wpm);

}  // namespace senddrill
