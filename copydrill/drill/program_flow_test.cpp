#include "copydrill/drill/program_flow.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "copydrill/console/numbers/random_generator.h"
#include "copydrill/testing/drill_test_rig.h"

namespace copydrill {
namespace {

using ::testing::HasSubstr;

TEST(TempoForSpeed, NineTimesTheSpeedWithin32To255) {
  struct Case {
    Real speed;
    Real tempo;
  };
  for (const Case c :
       {Case{20, 180}, Case{3, 32}, Case{29, 255}, Case{0, 32}, Case{-4, 32}, Case{5, 45},
        Case{25, 225}, Case{10.5f, 94.5f}, Case{1e38f, 255}, Case{-1e38f, 32}}) {
    EXPECT_EQ(tempo_for_speed(c.speed), c.tempo) << c.speed;
  }
}

// The whole program on the simulated machine, typing `script`; the screen and the state are
// left as they were when the program ended or asked for a key after the script.
struct ProgramRig : DrillRig {
  explicit ProgramRig(pc::TimeOfDay clock = {12, 0, 0, 0})
      : DrillRig(pc::MachineConfig{pc::Adapter::colour, -1, clock}) {}
  // Returns the exit status, or -1 when the script ran out first.
  int run(const std::string& script) {
    machine.type(script);
    try {
      return parts.console.run_program([this] { run_copydrill(parts); });
    } catch (const pc::RunStopped&) {
      return -1;
    }
  }
  // The characters of the round, as the skip texts show them.
  std::string skipped() const {
    std::string characters;
    const std::string row = machine.row_text(8);
    for (std::size_t at = row.find("(SKIP "); at != std::string::npos;
         at = row.find("(SKIP ", at + 1)) {
      characters += row.at(at + 6);
    }
    return characters;
  }
};

// A key typed ahead ends the title at once; the rest goes to the prompts.
constexpr const char* kSkipTitle = "x";

TEST(Program, WithoutAKeyTheTitleRunsItsCourseAndTheCreditGoesUnderIt) {
  ProgramRig rig;
  EXPECT_EQ(rig.run("{wait 4s}"), -1);
  // 63 passes of 40 ms and the 2 s pause, then the first prompt waits for a key.
  EXPECT_EQ(rig.machine.now(), pc::milliseconds(63 * 40 + 2000));
  EXPECT_EQ(rig.machine.video().mode(), 4);
  EXPECT_EQ(rig.machine.video().columns(), 40);
  EXPECT_NEAR(rig.parts.title.title_angle(), 0.02f, 1e-5f);
  EXPECT_NEAR(rig.parts.title.title_scale(), 0.955f, 1e-5f);
  // The 62nd frame stays on the screen.
  const pc::VideoSnapshot screen = rig.machine.video().snapshot();
  EXPECT_NE(std::count(screen.pixels.begin(), screen.pixels.end(), 1), 0);
  EXPECT_EQ(rig.machine.text_at(18, 10, 11), "by HOLLIDGE");
  EXPECT_EQ(rig.machine.row_text(18), "          by HOLLIDGE");
  EXPECT_EQ(rig.machine.row_text(20), "SPEED IN WPM (5-25)?");
  // The speaker hears only the start, which puts the tone player in its idle state.
  EXPECT_THAT(speaker_trace(rig.machine.port_log().events()),
              testing::ElementsAre("0 speaker off", "0 timer 0"));
}

TEST(Program, AKeyTypedAheadEndsTheTitleAndTheNextKeysGoToThePrompts) {
  ProgramRig rig;
  EXPECT_EQ(rig.run("x20{Enter}3"), -1);
  EXPECT_EQ(rig.machine.now(), 0);
  EXPECT_EQ(rig.parts.title.title_angle(), 0.0f);  // no frame
  // The star field's 1500 draws left 266251h, then 12:00:00 seeded 0 above its low byte: the
  // console's next draw is that of a generator brought to the same state.
  RandomGenerator star_field;
  for (int i = 0; i < 1500; ++i) star_field.next_random();
  EXPECT_EQ(star_field.random_state(), 0x266251u);
  star_field.set_random_seed(0);
  EXPECT_EQ(rig.parts.console.next_random(), star_field.next_random());
  EXPECT_EQ(rig.machine.row_text(18), "          by HOLLIDGE");
  EXPECT_EQ(rig.machine.row_text(20), "SPEED IN WPM (5-25)? 20");
  EXPECT_EQ(rig.machine.row_text(21), "NUMBER OF CHARACTERS TO SEND? 3");
  EXPECT_EQ(rig.parts.round.tempo, 180);
}

TEST(Program, TheRoundIsSeededFromTheRoundedSecondsOfTheClock) {
  // 12:00:29.50 reads as 12:00:30; seed 30 after the star field gives 0.1046114 first: entry 7.
  ProgramRig rig({12, 0, 29, 50});
  EXPECT_EQ(rig.run(std::string(kSkipTitle) + "20{Enter}1{Enter}{F10}"), -1);
  EXPECT_EQ(rig.skipped(), "'");
}

TEST(Program, ARoundOfSkipsEndsWithTheSummaryAndTheQuestion) {
  ProgramRig rig;
  EXPECT_EQ(rig.run(std::string(kSkipTitle) + "25{Enter}3{Enter}{wait 1s}{F10}{F10}{F10}"), -1);
  EXPECT_EQ(rig.machine.video().mode(), 3);
  EXPECT_EQ(rig.machine.row_text(0),
            "        F9 = REPEAT CHARACTER" + std::string(18, ' ') + "F10 = SKIP CHARACTER");
  EXPECT_EQ(rig.machine.attribute_at(0, 8), 0x09);
  EXPECT_EQ(rig.skipped().size(), 3u);
  EXPECT_EQ(rig.machine.row_text(6),
            "         GOOD ANSWERS: 0" + std::string(30, ' ') + "BAD ANSWERS: 3");
  EXPECT_EQ(rig.machine.text_at(21, 34, 16), "KEEP PRACTICING!");
  EXPECT_EQ(rig.machine.attribute_at(21, 34), 0x03);
  // 101 passes for the first character (its key comes at 1 s), one each for the others.
  EXPECT_EQ(rig.machine.row_text(3), "       CHARACTER NUMBER: 3  OF 3" + std::string(10, ' ') +
                                         "OVERALL REACTION FACTOR:  34.33");
  EXPECT_EQ(rig.machine.attribute_at(3, 66), 0x8F);  // colour 31: blinking bright white
  EXPECT_EQ(rig.machine.attribute_at(3, 65), 0x07);
  EXPECT_EQ(rig.machine.row_text(23), "GO ANOTHER ROUND?");
  EXPECT_EQ(rig.machine.attribute_at(23, 0), 0x0E);
  const pc::CursorState cursor = rig.machine.video().cursor();
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.row, 23);
  EXPECT_EQ(cursor.column, 17);
}

TEST(Program, ACountOfZeroGoesStraightToTheSummary) {
  ProgramRig rig;
  EXPECT_EQ(rig.run(std::string(kSkipTitle) + "20{Enter}0{Enter}"), -1);
  EXPECT_EQ(rig.machine.row_text(3), "       CHARACTER NUMBER: 0  OF 0" + std::string(10, ' ') +
                                         "OVERALL REACTION FACTOR:   0.00");
  EXPECT_EQ(rig.machine.text_at(21, 34, 10), "EXCELLENT!");
  EXPECT_EQ(rig.machine.row_text(23), "GO ANOTHER ROUND?");
  EXPECT_TRUE(rig.tones().empty());
}

TEST(Program, ACountOfTwoAndAHalfDrillsTwoCharacters) {
  ProgramRig rig;
  EXPECT_EQ(rig.run(std::string(kSkipTitle) + "20{Enter}2.5{Enter}{F10}{F10}{F10}"), -1);
  EXPECT_EQ(rig.skipped().size(), 2u);
  EXPECT_THAT(rig.machine.row_text(3), HasSubstr("CHARACTER NUMBER: 2  OF 2.5 "));
  // The third F10 came at "GO ANOTHER ROUND?" and did nothing.
  EXPECT_EQ(rig.machine.row_text(23), "GO ANOTHER ROUND?");
}

TEST(Program, TheSpeedOfTheRoundSetsTheTempoOfItsCharacters) {
  struct Case {
    const char* speed;
    Real tempo;
  };
  for (const Case c : {Case{"20", 180}, Case{"3", 32}, Case{"29", 255}, Case{"0", 32},
                       Case{"-7", 32}, Case{"10.5", 94.5f}, Case{"1E38", 255}}) {
    ProgramRig rig;
    rig.run(std::string(kSkipTitle) + c.speed + "{Enter}1{Enter}");
    EXPECT_EQ(rig.parts.round.tempo, c.tempo) << c.speed;
  }
  // 10.5 is played at tempo 95: a dot is 70 fast ticks, a dash 210.
  ProgramRig rig;
  rig.run(std::string(kSkipTitle) + "10.5{Enter}1{Enter}{wait 10s}");
  const ToneList tones = rig.tones();
  ASSERT_FALSE(tones.empty());
  for (const auto& [divisor, ticks] : tones) {
    EXPECT_TRUE(ticks == 70 || (divisor == 1075 && ticks == 210)) << divisor << " " << ticks;
  }
}

TEST(Program, AtTheQuestionOnlyYAndNCount) {
  ProgramRig rig;
  EXPECT_EQ(rig.run(std::string(kSkipTitle) + "20{Enter}0{Enter}{wait 1s}ab{Enter}{Esc}{F9}"), -1);
  const pc::VideoSnapshot before = rig.machine.video().snapshot();

  ProgramRig same;
  EXPECT_EQ(same.run(std::string(kSkipTitle) + "20{Enter}0{Enter}"), -1);
  EXPECT_EQ(before.cells, same.machine.video().snapshot().cells);
  EXPECT_EQ(before.cursor, same.machine.video().snapshot().cursor);
}

TEST(Program, YStartsARoundUnderTheNameAndNEndsWithoutIt) {
  ProgramRig rig;
  const int status = rig.run(std::string(kSkipTitle) +
                             "20{Enter}0{Enter}y{wait 1s}13{Enter}1{Enter}{F10}{wait 1s}N");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(rig.machine.video().mode(), 3);
  for (int row = 0; row < 25; ++row) EXPECT_EQ(rig.machine.row_text(row), "") << row;
  const pc::CursorState cursor = rig.machine.video().cursor();
  EXPECT_EQ(cursor.row, 1);  // the line end of the program's end
  EXPECT_EQ(cursor.column, 0);

  ProgramRig later;
  EXPECT_EQ(later.run(std::string(kSkipTitle) + "20{Enter}0{Enter}Y13{Enter}1"), -1);
  EXPECT_EQ(later.machine.video().mode(), 3);
  EXPECT_EQ(later.machine.row_text(0), "KELMARISTO by HOLLIDGE");
  EXPECT_EQ(later.machine.row_text(1), "");
  EXPECT_EQ(later.machine.row_text(3), "SPEED IN WPM (5-25)? 13");
  EXPECT_EQ(later.machine.row_text(4), "NUMBER OF CHARACTERS TO SEND? 1");
  EXPECT_EQ(later.parts.round.tempo, 117);
}

}  // namespace
}  // namespace copydrill
