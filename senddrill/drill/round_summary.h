#pragma once

#include <string>
#include <vector>

#include "history/send_figures.h"
#include "senddrill/console/console.h"

namespace senddrill {

inline constexpr int kWorstFirstRow = 15;
inline constexpr int kRatingRow = 20;
inline constexpr int kAnotherRoundRow = 22;
// The characters sent worst that the round's end shows.
inline constexpr std::size_t kWorstShown = 3;

// A round summed up as the history's report sums up sending: its figures in units of the
// learner's own dot, the characters sent worst with why, and the rating in the suite's words.
struct RoundResult {
  history::SendFigures total;
  std::vector<history::SentCharacterFigures> worst;  // each with a reason, worst first
  std::string rating;                                // EXCELLENT!, VERY GOOD! or KEEP PRACTICING!
};

// EXCELLENT! with every character right (in free sending, any read) and every timing near its
// ideal, VERY GOOD! with more right than wrong (any read), else KEEP PRACTICING!.
RoundResult sum_up(const history::SendRanking& round, bool free_sending);

// The end of a round: accuracy, each timing's mean and spread against its ideal, the
// characters sent worst and why, and the rating.
void show_round_summary(Console& console, const RoundResult& result, bool free_sending, int wpm);

}  // namespace senddrill
