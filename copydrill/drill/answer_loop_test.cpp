#include "copydrill/drill/answer_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "copydrill/console/numbers/number_format.h"
#include "copydrill/testing/drill_test_rig.h"

namespace copydrill {
namespace {

using pc::milliseconds;
using ::testing::ElementsAre;

constexpr int kEntryA = 'A' - kCharacterCodeOffset;
constexpr int kEntryExclamation = 1;

Text extended(std::uint8_t scan) {
  return Text{'\0', static_cast<char>(scan)};
}

// A round's state as the set-up leaves it, on the 80-column screen, the table loaded.
struct AnswerRig : DrillRig {
  AnswerRig() {
    load_table();
    parts.tones.stop_sound();
    RoundState& r = parts.round;
    r.tempo = 180;
    r.character_count = 10;
    r.character_number = 1;
    r.good_row = r.bad_row = 9;
    r.good_column = 1;
    r.bad_column = 40;
    machine.port_log().clear();
  }
  // Draws `index` as the character of the round, sends it and waits for its answer.
  void drill(int index) {
    parts.round.entry_index = index;
    parts.sending.build_character_music(parts.table.entry(index));
    parts.sending.send_character();
    await_answer(parts.console, parts.round, parts.sending);
  }
  void key_at(std::int64_t ms, pc::Keystroke key) { machine.schedule_key(milliseconds(ms), key); }
};

TEST(JudgeKey, TellsAnswersRepeatsSkipsAndTheRest) {
  struct Case {
    Text key;
    int entry;
    KeyJudgement judgement;
  };
  const int entry_1 = '1' - kCharacterCodeOffset;
  for (const Case& c : std::vector<Case>{
           {"", kEntryA, KeyJudgement::no_key},
           {"A", kEntryA, KeyJudgement::good},
           {"a", kEntryA, KeyJudgement::good},
           {"B", kEntryA, KeyJudgement::wrong},
           {"1", entry_1, KeyJudgement::good},
           {"Q", entry_1, KeyJudgement::wrong},
           {"!", kEntryExclamation, KeyJudgement::good},
           {",", kEntryExclamation, KeyJudgement::wrong},
           {"\r", kEntryA, KeyJudgement::wrong},
           {"\x03", kEntryA, KeyJudgement::wrong},  // Ctrl-Break as the key read sees it
           {extended(67), kEntryA, KeyJudgement::repeat},
           {extended(68), kEntryA, KeyJudgement::skip},
           {extended(72), kEntryA, KeyJudgement::ignored},  // up arrow
           {extended(59), kEntryA, KeyJudgement::ignored},  // F1
       }) {
    EXPECT_EQ(judge_key(c.key, c.entry), c.judgement) << "key " << c.key << " entry " << c.entry;
  }
}

TEST(AwaitAnswer, ALowerCaseLetterIsAGoodAnswerAtTheNextPass) {
  AnswerRig rig;
  rig.key_at(95, pc::printable_key('a'));
  rig.drill(kEntryA);
  // Passes begin every 10 ms; the one at 100 ms reads the key and lasts its 10 ms.
  EXPECT_EQ(rig.machine.now(), milliseconds(110));
  EXPECT_EQ(rig.parts.round.poll_count, 11);
  EXPECT_EQ(rig.parts.round.good_count, 1);
  EXPECT_EQ(rig.parts.round.bad_count, 0);
  EXPECT_EQ(rig.machine.text_at(8, 0, 2), "a ");
  EXPECT_EQ(rig.parts.round.good_column, 2);
  EXPECT_EQ(rig.machine.row_text(6),
            "         GOOD ANSWERS: 1" + std::string(30, ' ') + "BAD ANSWERS: 0");
  EXPECT_FALSE(rig.machine.video().cursor().visible);
}

TEST(AwaitAnswer, AWrongKeyIsEchoedAndTheSameCharacterStays) {
  AnswerRig rig;
  rig.key_at(30, pc::printable_key('B'));
  rig.key_at(200, pc::printable_key('A'));
  rig.drill(kEntryA);
  EXPECT_EQ(rig.machine.now(), milliseconds(210));
  EXPECT_EQ(rig.machine.text_at(8, 39, 2), "B ");
  EXPECT_EQ(rig.machine.text_at(8, 0, 2), "A ");
  EXPECT_EQ(rig.parts.round.bad_count, 1);
  EXPECT_EQ(rig.parts.round.good_count, 1);
  EXPECT_EQ(rig.parts.round.bad_column, 41);
  EXPECT_THAT(rig.machine.row_text(6), ::testing::EndsWith("BAD ANSWERS: 1"));
}

TEST(AwaitAnswer, F10SkipsWithItsTextInTheWrongArea) {
  AnswerRig rig;
  rig.key_at(0, pc::printable_key(','));
  rig.key_at(0, pc::function_key(10));
  rig.drill(kEntryExclamation);
  EXPECT_EQ(rig.machine.now(), milliseconds(20));
  EXPECT_EQ(rig.machine.text_at(8, 39, 10), ",(SKIP !) ");
  EXPECT_EQ(rig.parts.round.bad_count, 2);
  EXPECT_EQ(rig.parts.round.good_count, 0);
  EXPECT_EQ(rig.parts.round.bad_column, 49);
  EXPECT_EQ(rig.machine.row_text(8), std::string(39, ' ') + ",(SKIP !)");  // no good echo
}

TEST(AwaitAnswer, F9SendsTheCharacterAgainBackToBack) {
  AnswerRig rig;
  rig.key_at(10, pc::function_key(9));
  rig.key_at(20, pc::function_key(9));
  rig.key_at(30, pc::printable_key('e'));
  rig.drill('E' - kCharacterCodeOffset);
  EXPECT_EQ(rig.parts.round.bad_count, 0);
  EXPECT_EQ(rig.parts.round.good_count, 1);
  rig.machine.sleep_until(pc::seconds(5));
  const std::pair<int, std::int64_t> dot{1075, 36};
  const std::pair<int, std::int64_t> rest{2, 36};
  EXPECT_THAT(rig.tones(), ElementsAre(dot, rest, dot, rest, dot, rest));
  // One stretch of sound: started once, stopped once, at 3 x 72 ticks.
  const auto trace = speaker_trace(rig.machine.port_log().events());
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "0 speaker on"), 1);
  EXPECT_EQ(trace.back(), "216 timer 0");
}

TEST(AwaitAnswer, TheFirstPassShowsFactorZeroThenPassesPerCharacter) {
  AnswerRig rig;
  rig.key_at(0, pc::printable_key('A'));
  rig.drill(kEntryA);
  EXPECT_EQ(rig.machine.row_text(3), "       CHARACTER NUMBER: 1  OF 10" + std::string(9, ' ') +
                                         "OVERALL REACTION FACTOR:   0.00");
  EXPECT_EQ(rig.machine.text_at(3, 42, 8), "OVERALL ");
  EXPECT_EQ(rig.machine.text_at(3, 66, 7), "   0.00");
  EXPECT_EQ(rig.parts.round.reaction_factor, 1);

  // The second character: passes 2 to 6 of the round; the 6th pass shows 5 / 2.
  rig.parts.round.character_number = 2;
  rig.key_at(45, pc::printable_key('A'));
  rig.drill(kEntryA);
  EXPECT_EQ(rig.parts.round.poll_count, 6);
  EXPECT_EQ(rig.machine.text_at(3, 25, 1), "2");
  EXPECT_EQ(rig.machine.text_at(3, 66, 7), "   2.50");
  EXPECT_EQ(rig.parts.round.reaction_factor, 3);
}

// Late in a long round the factor's hundredths move only every few passes, and a pass that
// would draw the same status line leaves it alone (one where only the factor changes draws
// only that): whenever the answer comes, the line shows the factor of the pass before, as a
// redraw at every pass would.
TEST(AwaitAnswer, TheStatusLineShowsTheLastPassesFactorWhenItIsDrawnOnlyOnChange) {
  for (const std::int64_t answer_ms : {0, 30, 990, 2345, 4990}) {
    AnswerRig rig;
    rig.parts.round.character_number = 400;
    rig.parts.round.poll_count = 39'990;
    rig.parts.round.reaction_factor = rig.parts.round.poll_count / 400;
    rig.key_at(answer_ms, pc::printable_key('A'));
    rig.drill(kEntryA);
    const Real passes_before_last = rig.parts.round.poll_count - 1;
    EXPECT_EQ(rig.machine.text_at(3, 66, 7), fixed_number_text(passes_before_last / 400))
        << answer_ms;
    EXPECT_EQ(rig.machine.text_at(3, 25, 3), "400") << answer_ms;
    // Only the factor was drawn again: the line is as a whole draw leaves it.
    const std::string line = rig.machine.row_text(3);
    rig.parts.console.place_cursor(kStatusRow, kStatusColumn, 0);
    print_status_line(rig.parts.console, 400, 10, passes_before_last / 400);
    EXPECT_EQ(line, rig.machine.row_text(3)) << answer_ms;
  }
}

TEST(RecordAnswers, EchoesWrapAndStayOnRow23) {
  AnswerRig rig;
  Console& console = rig.parts.console;
  RoundState& round = rig.parts.round;
  for (int n = 1; n <= 34; ++n) record_good_answer(console, round, "x");
  EXPECT_EQ(rig.machine.row_text(8), std::string(34, 'x'));
  record_good_answer(console, round, "y");  // the 35th
  EXPECT_EQ(rig.machine.text_at(9, 0, 2), "y ");
  for (int n = 36; n <= 15 * 34; ++n) record_good_answer(console, round, "z");
  EXPECT_EQ(round.good_row, 23);
  EXPECT_EQ(round.good_column, 1);
  record_good_answer(console, round, "Q");
  EXPECT_EQ(rig.machine.text_at(22, 0, 2), "Qz");
  EXPECT_EQ(rig.machine.text_at(23, 0, 1), " ");

  // The wrong area: 31 to a row; a skip text may run to column 77 before the wrap.
  for (int n = 1; n <= 30; ++n) record_wrong_answer(console, round, "w");
  record_wrong_answer(console, round, "(SKIP K)");
  EXPECT_EQ(rig.machine.text_at(8, 39, 38), std::string(30, 'w') + "(SKIP K)");
  EXPECT_EQ(round.bad_row, 10);
  EXPECT_EQ(round.bad_column, 40);
  for (int n = 0; n < 14 * 31; ++n) record_wrong_answer(console, round, "v");
  EXPECT_EQ(round.bad_row, 23);
  record_wrong_answer(console, round, "U");
  EXPECT_EQ(rig.machine.text_at(22, 39, 2), "Uv");
  EXPECT_EQ(round.bad_count, 31 + 14 * 31 + 1);
  EXPECT_EQ(round.good_count, 15 * 34 + 1);
}

TEST(RateRound, ByTheRatioOfGoodToWrongAnswers) {
  EXPECT_EQ(rate_round(10, 0), "EXCELLENT!");
  EXPECT_EQ(rate_round(0, 0), "EXCELLENT!");
  EXPECT_EQ(rate_round(6, 6), "KEEP PRACTICING!");
  EXPECT_EQ(rate_round(6, 5), "VERY GOOD!");
  EXPECT_EQ(rate_round(0, 1), "KEEP PRACTICING!");
}

}  // namespace
}  // namespace copydrill
