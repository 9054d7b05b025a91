/*
 * Takes the program from the title to its end. run_copydrill shows the title and the credit, then
 * repeats run_round until the question after a round is answered with N. A round sets up its
 * counters, asks for speed and count, and then, for each character, picks a table entry, builds
 * and sends its music and waits in await_answer for the outcome. These steps share the RoundState
 * in DrillParts, so tempo, entry index and counters must be set before the first character is
 * sent.
 */
#include "copydrill/drill/program_flow.h"

#include "copydrill/console/numbers/text_operations.h"
#include "copydrill/drill/answer_loop.h"
#include "copydrill/drill/pass_pacer.h"
#include "copydrill/drill/title_on_console.h"

namespace copydrill {
namespace {

constexpr Real kSlowestTempo = 32;
constexpr Real kFastestTempo = 255;

// Colours of the drill screen.
constexpr Real kKeyHelpColour = 9;
constexpr Real kTextColour = 7;
constexpr Real kRatingColour = 3;
// Bright white, 15, plus 16 for blinking.
constexpr Real kFinalFactorColour = 31;
constexpr Real kQuestionColour = 14;

// Places on the screens, counted from 1.
constexpr int kSkipHelpColumn = 48;
constexpr int kRatingRow = 22;
constexpr int kRatingColumn = 35;
constexpr int kQuestionRow = 24;
constexpr int kQuestionColumn = 1;
constexpr int kAuthorRow = 19;
constexpr int kAuthorColumn = 11;

// The last two characters of the time text are its seconds, so 12:00:30 gives seed 30. The low
// byte of the generator's state is not replaced, so the draws made before, such as those of the
// title, still have a say in what follows.
void seed_from_clock(Console& console) {
  const Text clock = console.time_of_day_text();
  console.set_random_seed(value_of_text(right_part(clock, 2)));
}

void draw_drill_screen(Console& console) {
  // Through the 640 x 200 mode, so the text mode has 80 columns whatever the title used.
  console.select_screen(2, 0);
  console.select_screen(0, 1);
  console.clear_display();
  console.set_text_colour(kKeyHelpColour);
  console.print_text("        F9 = REPEAT CHARACTER");
  console.tab_to_column(kSkipHelpColumn);
  console.print_text("F10 = SKIP CHARACTER", Ending::line_end);
  console.set_text_colour(kTextColour);
  console.place_cursor(kCountsRow, kCountsColumn);
  console.print_text("GOOD ANSWERS:");
  console.tab_to_column(kBadCountsColumn);
  console.print_text("BAD ANSWERS:", Ending::line_end);
}

void show_summary(Console& console, const RoundState& round) {
  console.place_cursor(kRatingRow, kRatingColumn);
  console.set_text_colour(kRatingColour);
  console.print_text(rate_round(round.good_count, round.bad_count), Ending::line_end);
  console.set_text_colour(kTextColour);
  console.place_cursor(kStatusRow, kStatusColumn);
  // The loop in run_round stops with character_number one past the last character sent. After 3 of
  // 3 it is 4 and the line shows 3; for a count of 0 it is 1 and the line shows 0.
  print_status_line(console, round.character_number - 1, round.character_count,
                    round.reaction_factor, kFinalFactorColour);
  console.set_text_colour(kQuestionColour);
  console.place_cursor(kQuestionRow, kQuestionColumn, 1);
  console.print_text("GO ANOTHER ROUND?");
  console.set_text_colour(kTextColour);
}

// Keys until one of Y, y, N, n; the others are dropped unseen. Between reads the wait sleeps
// in passes of the answer loop's length, waking early for a key.
bool another_round(Console& console) {
  PassPacer pacer(console.now(), kAnswerPassPeriod);
  for (;;) {
    const Text key = console.read_key_nowait();
    if (key == "Y" || key == "y") return true;
    if (key == "N" || key == "n") return false;
    // A key that is no answer goes straight back to the next read, so keys typed ahead are used up
    // without a sleep between them.
    if (key.empty()) {
      console.wait_key_until(pacer.deadline());
      // After an early wake for a key the deadline stays where it was; it moves on only once it
      // has been reached.
      pacer.catch_up(console.now());
    }
  }
}

}  // namespace

Real tempo_for_speed(Real speed) {
  // 20 gives 180; 29 gives 261, which is cut to 255; 3 gives 27, which is raised to 32.
  const Real tempo = speed * 9;
  // Also true for a product that is no longer a finite number.
  if (!(tempo <= kFastestTempo)) return kFastestTempo;
  // Zero and negative speeds end here too: -4 gives -36 and so 32.
  if (tempo < kSlowestTempo) return kSlowestTempo;
  return tempo;
}

bool run_round(DrillParts& drill) {
  Console& console = drill.console;
  RoundState& round = drill.round;

  // Echo places and counts start over, but reaction_factor does not: a round of 0 characters never
  // reaches await_answer, and its summary shows the factor of the round before.
  round.good_row = kFirstEchoRow;
  round.bad_row = kFirstEchoRow;
  round.good_column = kGoodEchoColumn;
  round.bad_column = kBadEchoColumn;
  round.good_count = 0;
  round.bad_count = 0;
  // The prompts start from wherever the cursor stands. From the credit on row 19 these two line
  // ends lead to row 21; in later rounds, from row 2 below the name, to row 4.
  console.print_text("", Ending::line_end);
  console.print_text("", Ending::line_end);
  seed_from_clock(console);
  round.poll_count = 0;
  load_character_table(drill.table, console, drill.title);
  const Real speed = console.input_value("SPEED IN WPM (5-25)");
  round.tempo = tempo_for_speed(speed);
  // The count is neither rounded nor limited. With 2.5 the loop sends characters 1 and 2 and stops
  // because 3 is greater; with 0 or less it sends none.
  round.character_count = console.input_value("NUMBER OF CHARACTERS TO SEND");
  draw_drill_screen(console);
  // This must come before running() is asked. That answer is taken once and holds for the whole
  // round, so picks and answers go to the course together or not at all.
  if (drill.course) drill.course->start_round(console, drill.log);
  drill.log.round_started(console.now(), speed, round.tempo, round.character_count);
  const bool by_course = drill.course && drill.course->running();

  for (round.character_number = 1; !(round.character_number > round.character_count);
       round.character_number = round.character_number + 1) {
    bool shown = false;
    if (by_course) {
      const DrillCourse::Pick pick = drill.course->pick(console);
      round.entry_index = pick.entry_index;
      shown = pick.shown;
    } else {
      round.entry_index = pick_character(drill.table, console);
    }
    drill.log.character_started(static_cast<int>(round.character_number),
                                character_of_entry(round.entry_index), shown);
    // Needs the entry_index picked above, and must come before the sending, which uses the string
    // built here.
    drill.sending.build_character_music(drill.table.entry(round.entry_index));
    drill.sending.send_character();
    const AnswerOutcome outcome = await_answer(console, round, drill.sending, drill.log);
    if (by_course) drill.course->answered(console, outcome, round.tempo);
  }

  show_summary(console, round);
  drill.log.round_ended(round.good_count, round.bad_count, round.reaction_factor,
                        rate_round(round.good_count, round.bad_count));
  return another_round(console);
}

void run_copydrill(DrillParts& drill) {
  Console& console = drill.console;
  console.hide_key_line();
  console.blank_function_keys();
  TitleOnConsole title_console(console);
  run_title(drill.title, title_console);
  console.place_cursor(kAuthorRow, kAuthorColumn);
  console.print_text("by HOLLIDGE");
  while (run_round(drill)) {
    console.clear_display();
    console.print_text("KELMARISTO by HOLLIDGE", Ending::line_end);
  }
  console.clear_display();
  console.end_program();
}

}  // namespace copydrill
