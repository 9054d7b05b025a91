#pragma once

#include <optional>

#include "copydrill/console/console.h"
#include "copydrill/drill/character_sending.h"
#include "copydrill/drill/round_state.h"
#include "history/drill_log.h"
#include "pc/machine_time.h"

namespace copydrill {

// One pass of the answer loop takes this long in machine time: the work of the pass, then a
// sleep to the pass's end. The reaction factor thus counts hundredths of a second per character.
inline constexpr pc::Nanoseconds kAnswerPassPeriod = pc::milliseconds(10);

// Where the answer loop draws.
inline constexpr int kStatusRow = 4;
inline constexpr int kStatusColumn = 8;
inline constexpr int kCountsRow = 7;
inline constexpr int kCountsColumn = 10;
inline constexpr int kBadCountsColumn = 55;
inline constexpr int kFirstEchoRow = 9;
inline constexpr int kLastEchoRow = 23;
inline constexpr int kGoodEchoColumn = 1;
inline constexpr int kGoodEchoWrap = 35;
inline constexpr int kBadEchoColumn = 40;
inline constexpr int kBadEchoWrap = 71;

// What a key read in the answer loop means for the character being drilled.
enum class KeyJudgement { no_key, good, wrong, repeat, skip, ignored };
KeyJudgement judge_key(const Text& key, int entry_index);

// The status line's texts from the cursor: character number, count and reaction factor; the
// factor in `factor_colour` when one is given (the colour stays set). print_status_texts()
// prints those before the factor.
void print_status_texts(Console& console, Real character_number, Real character_count);
void print_status_line(Console& console, Real character_number, Real character_count,
                       Real reaction_factor, std::optional<Real> factor_colour = std::nullopt);

// Count and echo a good answer (the key as typed) or a wrong one (the key, or a skip text).
void record_good_answer(Console& console, RoundState& round, const Text& key);
void record_wrong_answer(Console& console, RoundState& round, const Text& text);

// How a character was answered, as the answer loop saw it.
struct AnswerOutcome {
  history::Judgement first = history::Judgement::good;  // the first answer: good, wrong or skip
  int repeats = 0;                                      // F9
  std::int64_t passes = 0;   // from the start of its sound to the good answer or the skip
  int first_wrong_key = -1;  // the history's code of the first wrong key; -1 for none
};

// Passes of 10 ms until the character has been answered right or skipped: status line, pass
// count and factor, one key read without waiting, its judgement. F9 sends the character again.
// Every key read goes to the history with its judgement and its pass.
AnswerOutcome await_answer(Console& console, RoundState& round, CharacterSending& sending,
                           const history::DrillLog& log = history::DrillLog());

// The history's code of a key read: its character code, or 256 + the scan code.
int history_key_code(const Text& key);

// "EXCELLENT!" without a wrong answer, "VERY GOOD!" with more good than wrong answers, else
// "KEEP PRACTICING!".
Text rate_round(Real good_count, Real bad_count);

}  // namespace copydrill
