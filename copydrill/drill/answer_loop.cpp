/*
 * Waits for the answer to one drilled character in passes of fixed length, each of which brings
 * the status line up to date, reads at most one key, judges it and acts on it. The counts, echo
 * positions, pass count and reaction factor live in the RoundState, so they carry on from one
 * character of a round to the next, while the AnswerOutcome describes a single character. The
 * caller sets the character's entry index and number and sends it before the wait begins. The loop
 * ends with a good answer or a skip; a wrong key is counted and echoed, and the wait goes on.
 */
#include "copydrill/drill/answer_loop.h"

#include <cmath>

#include "copydrill/console/numbers/number_format.h"
#include "copydrill/drill/character_table.h"
#include "copydrill/drill/pass_pacer.h"

namespace copydrill {
namespace {

// Extended keys arrive as two bytes, and judge_key() compares the second with these.
constexpr char kF9Scan = 'C';   // scan code 67
constexpr char kF10Scan = 'D';  // scan code 68

// Prints from the cursor, so the caller places it first. The tab keeps the second count in its
// column however many digits the first has.
void print_counts(Console& console, const RoundState& round) {
  console.print_text("GOOD ANSWERS:");
  console.print_value(round.good_count);
  console.tab_to_column(kBadCountsColumn);
  console.print_text("BAD ANSWERS:");
  console.print_value(round.bad_count);
}

// Writes an answer at its echo position and moves the position on: past the area's wrap column
// to the next row, never below the last echo row.
void echo_answer(Console& console, const Text& text, Real& row, Real& column, int wrap,
                 int first_column) {
  console.place_cursor(row, column);
  console.print_text(text);
  column = column + static_cast<Real>(text.size());
  // The test comes after the printing, so a text is not split but may run past the wrap column.
  // "(SKIP K)" begun at column 70 ends at 77; the column becomes 78, which is over 71, and the
  // next echo starts at column 40 one row down.
  if (column >= static_cast<Real>(wrap)) {
    column = static_cast<Real>(first_column);
    row = row + 1;
  }
  // Once the last row is full, echoes start again at its first column and overwrite the older
  // ones.
  if (row > kLastEchoRow) row = kLastEchoRow;
}

history::Judgement history_judgement(KeyJudgement judgement) {
  switch (judgement) {
    case KeyJudgement::good:
      return history::Judgement::good;
    case KeyJudgement::wrong:
      return history::Judgement::wrong;
    case KeyJudgement::repeat:
      return history::Judgement::repeat;
    case KeyJudgement::skip:
      return history::Judgement::skip;
    case KeyJudgement::no_key:
    // await_answer() does not log a pass without a key, so no_key is listed here just to complete
    // the switch.
    case KeyJudgement::ignored:
      break;
  }
  return history::Judgement::ignored;
}

}  // namespace

// The key must not be empty. The cast keeps bytes from 128 up positive; F9 gives 256 + 67 = 323,
// which cannot clash with a one-byte code.
int history_key_code(const Text& key) {
  const auto code = static_cast<unsigned char>(key.size() > 1 ? key[1] : key[0]);
  return key.size() > 1 ? 256 + code : code;
}

KeyJudgement judge_key(const Text& key, int entry_index) {
  if (key.empty()) return KeyJudgement::no_key;
  if (key.size() == 1) {
    const char character = character_of_entry(entry_index);
    const bool letter = character >= 'A' && character <= 'Z';
    // Lower case counts for letters alone. Without the letter test, "A" would pass as the answer
    // to "!", since 33 + 32 = 65.
    if (key[0] == character || (letter && key[0] == character - 'A' + 'a')) {
      return KeyJudgement::good;
    }
    return KeyJudgement::wrong;
  }
  if (key[1] == kF9Scan) return KeyJudgement::repeat;
  if (key[1] == kF10Scan) return KeyJudgement::skip;
  return KeyJudgement::ignored;
}

void print_status_texts(Console& console, Real character_number, Real character_count) {
  console.print_text("CHARACTER NUMBER:");
  console.print_value(character_number);
  console.print_text(" OF");
  console.print_value(character_count);
  // The zone keeps the factor's label in place while the numbers grow: the texts for 1 of 10 end
  // before column 35 and those for 400 of 10 before column 37, and both go on at column 43.
  console.next_print_zone();
  console.print_text("OVERALL REACTION FACTOR:");
}

void print_status_line(Console& console, Real character_number, Real character_count,
                       Real reaction_factor, std::optional<Real> factor_colour) {
  print_status_texts(console, character_number, character_count);
  // Set after the other texts, so those keep the colour in force before.
  if (factor_colour) console.set_text_colour(*factor_colour);
  console.print_fixed(reaction_factor, Ending::line_end);
}

void record_good_answer(Console& console, RoundState& round, const Text& key) {
  round.good_count = round.good_count + 1;
  console.place_cursor(kCountsRow, kCountsColumn, 0);
  print_counts(console, round);
  echo_answer(console, key, round.good_row, round.good_column, kGoodEchoWrap, kGoodEchoColumn);
}

void record_wrong_answer(Console& console, RoundState& round, const Text& text) {
  round.bad_count = round.bad_count + 1;
  console.place_cursor(kCountsRow, kCountsColumn);
  print_counts(console, round);
  echo_answer(console, text, round.bad_row, round.bad_column, kBadEchoWrap, kBadEchoColumn);
}

namespace {

// What a pass last drew on the status line. A pass that would draw the same texts over a screen
// that has not changed since leaves them as they are, and one where only the factor's text
// changes draws only that: the rest would be drawn over itself, and it is most of what a pass
// costs.
struct StatusLineDrawn {
  Real character_number = 0;
  Real character_count = 0;
  Text reaction_factor;
  Real factor_row = 0;  // where the factor starts
  Real factor_column = 0;
  std::uint64_t screen_generation = 0;  // none yet

  // The factor is left out because the loop compares it separately, as text. Any change of the
  // screen since the last pass forces a whole redraw, as does a new character number or count.
  bool same_before_factor(const Console& console, const RoundState& round) const {
    return screen_generation == console.screen_generation() &&
           character_number == round.character_number && character_count == round.character_count;
  }
};

}  // namespace

AnswerOutcome await_answer(Console& console, RoundState& round, CharacterSending& sending,
                           const history::DrillLog& log) {
  PassPacer pacer(console.now(), kAnswerPassPeriod);
  StatusLineDrawn drawn;
  AnswerOutcome outcome;
  bool first_answer = true;
  std::int64_t pass = 0;  // of this character, from the start of its sound
  for (;;) {
    // Passes count from 1, so a key read in the very first pass is logged with pass 1.
    ++pass;
    // A factor that cannot be printed is always drawn, for the error it ends with.
    const bool printable = std::isfinite(round.reaction_factor) &&
                           std::isfinite(round.character_number) &&
                           std::isfinite(round.character_count);
    const Text factor = printable ? fixed_number_text(round.reaction_factor) : Text();
    if (!printable || !drawn.same_before_factor(console, round)) {
      console.place_cursor(kStatusRow, kStatusColumn, 0);
      print_status_texts(console, round.character_number, round.character_count);
      // The factor's place depends on the texts before it, so it is taken from the cursor between
      // the two prints; later passes can then redraw the factor alone.
      drawn.factor_row = static_cast<Real>(console.cursor_row());
      drawn.factor_column = static_cast<Real>(console.cursor_column());
      console.print_fixed(round.reaction_factor, Ending::line_end);
    } else if (drawn.reaction_factor != factor) {
      console.place_cursor(drawn.factor_row, drawn.factor_column, 0);
      console.print_fixed(round.reaction_factor, Ending::line_end);
    }
    drawn.character_number = round.character_number;
    drawn.character_count = round.character_count;
    drawn.reaction_factor = factor;
    // Read after the drawing, so that the loop's own output does not look like a change at the
    // next pass.
    drawn.screen_generation = console.screen_generation();
    round.poll_count = round.poll_count + 1;
    // Updated after the drawing, so the line shows the factor of the pass before. On character 2
    // the round's 6th pass shows 5 / 2 = 2.50 and leaves 6 / 2 = 3. The character number must not
    // be zero.
    round.reaction_factor = round.poll_count / round.character_number;
    // One key a pass: of two keys already waiting, the second is read in the next pass, 10 ms
    // later.
    const Text key = console.read_key_nowait();
    bool answered = false;
    const KeyJudgement judgement = judge_key(key, round.entry_index);
    if (judgement != KeyJudgement::no_key) {
      log.key_judged(history_key_code(key), pass, history_judgement(judgement));
    }
    if (judgement == KeyJudgement::repeat) ++outcome.repeats;
    // Key codes are 0 or more, so a negative value means none yet, and later wrong keys leave the
    // first one in place.
    if (judgement == KeyJudgement::wrong && outcome.first_wrong_key < 0) {
      outcome.first_wrong_key = history_key_code(key);
    }
    // Repeats and ignored keys do not use up the first answer: F9 followed by the right key still
    // gives good.
    if (first_answer && (judgement == KeyJudgement::good || judgement == KeyJudgement::wrong ||
                         judgement == KeyJudgement::skip)) {
      outcome.first = history_judgement(judgement);
      first_answer = false;
    }
    switch (judgement) {
      case KeyJudgement::good:
        record_good_answer(console, round, key);
        answered = true;
        break;
      case KeyJudgement::wrong:
        record_wrong_answer(console, round, key);
        break;
      case KeyJudgement::repeat:
        sending.send_character();
        break;
      // A skip counts as a wrong answer and is echoed among them, but unlike a wrong key it ends
      // the wait.
      case KeyJudgement::skip:
        record_wrong_answer(console, round,
                            "(SKIP " + Text(1, character_of_entry(round.entry_index)) + ")");
        answered = true;
        break;
      case KeyJudgement::no_key:
      case KeyJudgement::ignored:
        break;
    }
    // Every pass, the last one too, lasts its full period.
    pacer.catch_up(console.now());
    console.sleep_until(pacer.deadline());
    // Tested after the sleep, so the answering pass is counted in full. A key pressed at 95 ms is
    // read by the pass that begins at 100 ms, the 11th, and the call returns at 110 ms with 11
    // passes.
    if (answered) {
      outcome.passes = pass;
      return outcome;
    }
  }
}

Text rate_round(Real good_count, Real bad_count) {
  // Tested first to keep zero out of the division; a round without any answers also ends here.
  // Otherwise 6 good to 5 bad gives 1.2 and "VERY GOOD!", while 6 to 6 gives exactly 1 and falls
  // through.
  if (bad_count == 0) return "EXCELLENT!";
  if (good_count / bad_count > 1) return "VERY GOOD!";
  return "KEEP PRACTICING!";
}

}  // namespace copydrill
