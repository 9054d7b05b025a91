/*
 * Plays music strings on a simulated machine and checks what reaches the speaker, how long the
 * caller is held and which error a bad string raises. A Player bundles the machine with the
 * objects under test: strings go in through play, simulated time moves on in play_out or
 * sleep_until, and the port log is then read back as a trace or as pairs of divisor and duration.
 * Times in traces count fast ticks of 2048 timer clocks. Expected durations come from 139776 /
 * (tempo x length), rounded down, before articulation splits off a rest.
 */
#include "copydrill/sound/music_player.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "copydrill/console/base/fatal_error.h"
#include "copydrill/testing/speaker_trace.h"
#include "pc/sim/testing/test_machine.h"

namespace copydrill {
namespace {

using ::testing::ElementsAre;

// Converts the whole count at once, so no rounding error grows with n; one tick is about 1.716 ms.
constexpr pc::Nanoseconds fast_ticks(std::int64_t n) {
  return pc::timer_counts_to_nanoseconds(n * 2048);
}

// Members are built in the order declared: tones needs the machine and the break flag,
// music_player needs tones and variables. The break handle comes last and so is destroyed first,
// before the flag and tones its lambda reaches.
struct Player {
  Player() {
    break_routine = machine.set_break_handler([this] {
      break_flag.set();
      tones.stop_sound();
    });
    tones.stop_sound();  // as at program start
    // Drops the port writes of stop_sound, so a trace begins with the first tone played.
    machine.port_log().clear();
  }
  void play(const Text& music) { music_player.play_music(music); }
  // 30 seconds is about 17478 fast ticks. The full-queue test needs nearly all of them: 259 notes
  // of 68 ticks make 17612, of which 136 have passed when it calls this. A longer string needs a
  // longer wait.
  void play_out() { machine.sleep_until(machine.now() + pc::seconds(30)); }
  std::vector<std::string> trace() const { return speaker_trace(machine.port_log().events()); }
  ToneList played() const { return sounded_tones(machine.port_log().events()); }

  pc::sim::TestMachine machine;
  BreakFlag break_flag;
  VariableRegistry variables;
  TonePlayer tones{machine, break_flag};
  MusicPlayer music_player{tones, variables};
  pc::InstalledHandler break_routine;
};

TEST(MusicPlayer, DrillCharacterAtTempo180SoundsAndShutsDown) {
  Player p;
  Real tempo = 180;
  const Variable tempo_variable = p.variables.add(tempo);
  p.play("MBMLT=" + make_reference(tempo_variable) + "L21;N50;P21;");
  EXPECT_EQ(p.machine.now(), 0);  // background: returns at once
  p.play_out();
  // 139776 / (180 x 21) is 36 for the note and again for the rest, hence the changes at 36 and 72.
  // Note 50 is C sharp of octave 4, 1109 Hz, and 1193180 / 1109 gives divisor 1075.
  EXPECT_THAT(p.trace(), ElementsAre("0 timer 2048", "0 mode B6", "0 speaker on", "0 divisor 1075",
                                     "36 divisor 2", "72 speaker off", "72 timer 0"));
  EXPECT_EQ(p.tones.remaining(), 0);
  EXPECT_FALSE(p.tones.background_queue_in_use());
  // The standard routine is back on the vector: 18.2 ticks a second.
  const std::uint64_t clock = p.machine.clock_tick_count();
  p.machine.sleep_until(p.machine.now() + pc::seconds(10));
  const std::uint64_t ticks = p.machine.clock_tick_count() - clock;
  // 10 seconds hold about 182.07 standard ticks, so the count depends on where within a tick the
  // wait begins.
  EXPECT_TRUE(ticks == 182 || ticks == 183) << ticks;
}

TEST(MusicPlayer, RealTempoRoundsHalvesAwayFromZero) {
  Player p;
  Real tempo = 112.5F;
  double tempo_double = -0.5;
  std::int16_t tempo_integer = 200;
  p.play("MBMLT=" + make_reference(p.variables.add(tempo)) + "L21N50");
  EXPECT_EQ(p.tones.settings().tempo, 113);
  // The note already queued keeps its duration, fixed when it was queued: 139776 / (113 x 21) =
  // 58.
  p.play("T=" + make_reference(p.variables.add(tempo_integer)));
  EXPECT_EQ(p.tones.settings().tempo, 200);
  p.play_out();
  EXPECT_THAT(p.played(), ElementsAre(std::pair{1075, 139776 / (113 * 21)}));
  // -0.5 rounds to -1, which is 65535 as a 16-bit argument: out of range.
  EXPECT_THROW(p.play("T=" + make_reference(p.variables.add(tempo_double))), FatalError);
}

struct Rejection {
  const char* music;
  ErrorKind kind;
};

TEST(MusicPlayer, RejectsBadStringsWithTheirErrors) {
  Player p;
  Text text = "N50";
  Real real = 120;
  // Rounds away from zero to 32768, one past the 16-bit limit.
  Real big = 32767.5F;
  double nan = std::numeric_limits<double>::quiet_NaN();
  std::int16_t integer = 120;
  const Text text_ref = make_reference(p.variables.add(text));
  const Text real_ref = make_reference(p.variables.add(real));
  const Text big_ref = make_reference(p.variables.add(big));
  const Text nan_ref = make_reference(p.variables.add(nan));
  const Text integer_ref = make_reference(p.variables.add(integer));
  const Text unknown_handle = make_reference({VariableType::single_real, 999});
  // The type code passes as numeric, and only the lookup finds that the handle belongs to another
  // type.
  const Text wrong_type_code = Text("\x04", 1) + integer_ref.substr(1);  // names an integer
  const auto illegal = ErrorKind::illegal_function_call;
  // The first check to fail decides the error. T-120 wraps to 65416, far above 255. Seven dots on
  // 4368 ticks pass 16 bits: the sixth gives 49753, the seventh 74629.
  const std::vector<std::pair<Text, ErrorKind>> cases = {
      {"T=" + text_ref, ErrorKind::type_mismatch},
      {"T=" + Text("\x05\x01\x00", 3), ErrorKind::type_mismatch},
      {"X" + real_ref, ErrorKind::type_mismatch},
      {"X" + integer_ref, ErrorKind::type_mismatch},
      {"T=" + big_ref, ErrorKind::overflow},
      {"T=" + nan_ref, ErrorKind::overflow},
      {"T=" + unknown_handle, illegal},
      {"T=" + wrong_type_code, illegal},
      {"X" + make_reference({VariableType::text, 0}), illegal},
      {"T=" + real_ref.substr(0, 2), illegal},
      {"X" + text_ref.substr(0, 2), illegal},
      {"T31", illegal},
      {"T256", illegal},
      {"L0", illegal},
      {"L65", illegal},
      {"N85", illegal},
      {"P65", illegal},
      {"O7", illegal},
      {"L", illegal},
      {"LN50", illegal},
      {"T-", illegal},
      {"T-120", illegal},
      {"L7,N50", illegal},
      {"<", illegal},
      {">", illegal},
      {"H", illegal},
      {"M", illegal},
      {"MX", illegal},
      {"C-", illegal},
      {"E#", illegal},
      {"F-", illegal},
      {"B#", illegal},
      {"C65", illegal},
      {"L00007N50", illegal},
      {"L00007 ", illegal},
      {"T32L1N50.......", illegal},
  };
  for (const auto& [music, kind] : cases) {
    SCOPED_TRACE(music);
    try {
      p.play(music);
      ADD_FAILURE() << "accepted";
    } catch (const FatalError& error) {
      EXPECT_EQ(error.kind(), kind);
    }
    // Drops notes queued before the bad command, so the next case does not start against sounding
    // tones.
    p.tones.stop_sound();
  }
}

TEST(MusicPlayer, AcceptsTheEdgesOfEveryRange) {
  Player p;
  // T-65416 wraps to 65536 - 65416 = 120, and the two minus signs in T+-+-120 cancel out. Six dots
  // stretch 4368 ticks to 49753, still within 16 bits.
  for (const char* music :
       {"T32", "T255", "N0", "P0", "P0..", "N84", "L1", "L64", "O0", "O6", "L00007", "T-65416",
        "T+-+-120", "MF MN MS ML MB", "A-D-C#E-G+B-", "T32L1N50......", "C0", "C64."}) {
    SCOPED_TRACE(music);
    EXPECT_NO_THROW(p.play(music));
    p.tones.stop_sound();
  }
  // Settings outlive stop_sound, and the last tempo command in the list is the T32 of the dotted
  // note.
  EXPECT_EQ(p.tones.settings().tempo, 32);
}

TEST(MusicPlayer, ZeroNoteAndZeroRest) {
  Player p;
  p.play("MBMLN0P0N50");
  p.play_out();
  // N0 is a rest of the default length; P0 adds nothing.
  EXPECT_THAT(p.played(), ElementsAre(std::pair{2, 291}, std::pair{1075, 291}));
}

TEST(MusicPlayer, BlanksSemicolonsAndCaseDoNotMatter) {
  // A fresh player for each string, since settings would otherwise carry over from one to the
  // next.
  const auto tones_of = [](const Text& music) {
    Player p;
    p.play("MB" + music);
    p.play_out();
    return p.played();
  };
  // Tempo 120, normal articulation: 1/7 is 166 ticks, 145 sounding and 20 silent; 1/21 is 55.
  const ToneList expected = {{1075, 145}, {2, 20}, {2, 55}};
  EXPECT_EQ(tones_of("L7;N50;P21;"), expected);
  EXPECT_EQ(tones_of("l7;n50;p21;"), expected);
  // Blanks may even split a number: 5 0 reads as 50.
  EXPECT_EQ(tones_of("L 7 ; N 5 0;;P2 1"), expected);
}

TEST(MusicPlayer, NotesOctavesLengthsAndDots) {
  Player p;
  // A length after the letter overrides L8 for that note alone: D-4 lasts 291 ticks, the A- after
  // it 145. Each dot adds half of the running duration, so N0.. goes 145, 217, 325.
  p.play("MBMLT120L4 N1 N37 N73 N84 O4C# L8 D-4 O0 A- C. N0.. P4.");
  p.play_out();
  EXPECT_THAT(p.played(),
              ElementsAre(std::pair{18356, 291}, std::pair{1193180 / 523, 291}, std::pair{285, 291},
                          std::pair{150, 291}, std::pair{1075, 291}, std::pair{1075, 291},
                          std::pair{1193180 / 104, 145}, std::pair{18356, 217}, std::pair{2, 325},
                          std::pair{2, 436}));
}

TEST(MusicPlayer, StaccatoAndNormalArticulation) {
  Player p;
  // Of 291 ticks, staccato sounds 3/4 (218) and rests 1/4 (72), normal sounds 7/8 (254) and rests
  // 1/8 (36). Both parts round down, so one tick is lost.
  p.play("MBMSL4N50MNN50");
  p.play_out();
  EXPECT_THAT(p.played(), ElementsAre(std::pair{1075, 218}, std::pair{2, 72}, std::pair{1075, 254},
                                      std::pair{2, 36}));
}

TEST(MusicPlayer, StringAgainstAFullQueueReturnsWhenItsLastEntryFits) {
  Player p;
  Text long_string = "MBMLT32L64";  // 68 ticks a note
  // The first note goes straight on to the speaker, so it takes 257 notes to leave 256 waiting.
  for (int i = 0; i < 257; ++i) long_string += "N50";
  p.play(long_string);
  EXPECT_EQ(p.machine.now(), 0);  // one sounding, 256 queued
  EXPECT_EQ(p.tones.queued(), 256u);
  p.play("N50N50");
  // Each extra note waits for one entry to leave the queue, at ticks 68 and 136. The call returns
  // once the second is queued, not once it has sounded.
  EXPECT_EQ(p.machine.now(), fast_ticks(2 * 68));
  p.play_out();
  EXPECT_EQ(p.played().size(), 259u);
}

TEST(MusicPlayer, CharacterStringsBackToBackLeaveNoGap) {
  Player p;
  Real tempo = 180;
  Text music = "MBMLT=" + make_reference(p.variables.add(tempo)) + "L7;N50;P21;L21;N50;P21;";
  const Text played = "X" + make_reference(p.variables.add(music));
  p.play(played);
  // Queues behind the first copy without restarting playback. One pass lasts 110 + 36 + 36 + 36 =
  // 218 ticks, so the standard rate returns at 436.
  p.play(played);
  EXPECT_EQ(p.machine.now(), 0);
  p.play_out();
  const ToneList character = {{1075, 110}, {2, 36}, {1075, 36}, {2, 36}};
  ToneList twice = character;
  twice.insert(twice.end(), character.begin(), character.end());
  EXPECT_EQ(p.played(), twice);
  const auto trace = p.trace();
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "0 timer 2048"), 1);
  EXPECT_EQ(trace.back(), "436 timer 0");
}

TEST(MusicPlayer, SubStringsNestAndAnEmptyOneAddsNothing) {
  Player p;
  Text empty;
  Text inner = "L8";
  const Text empty_ref = make_reference(p.variables.add(empty));
  Text middle = "X" + make_reference(p.variables.add(inner)) + "X" + empty_ref + "N50";
  // The L8 set in the innermost string still holds after both returns, so the last N50 lasts 145
  // ticks too.
  p.play("MBML X" + empty_ref + "X" + make_reference(p.variables.add(middle)) + "N50");
  p.play_out();
  EXPECT_THAT(p.played(), ElementsAre(std::pair{1075, 145}, std::pair{1075, 145}));
  // The variable is read when reached: a string played again sees its new value.
  inner = "L4";
  p.machine.port_log().clear();
  // MB and ML still hold from the first string, so this plays in the background for the full 291
  // ticks.
  p.play("X" + make_reference(p.variables.add(middle)));
  p.play_out();
  EXPECT_THAT(p.played(), ElementsAre(std::pair{1075, 291}));
}

TEST(MusicPlayer, AStringThatCallsItselfIsRefused) {
  Player p;
  Text self;
  const Variable self_variable = p.variables.add(self);
  // Assigned after registering because the text contains its own reference. Each entry stacks
  // another frame, until the depth limit ends it.
  self = "X" + make_reference(self_variable);
  try {
    p.play(self);
    FAIL() << "accepted";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.kind(), ErrorKind::illegal_function_call);
  }
}

TEST(MusicPlayer, ForegroundNoteWaitsForItsToneAndReturnsDuringItsRest) {
  Player p;
  // The note splits into 254 ticks of tone and 36 of rest, and queuing the rest waits for the
  // tone. The keep-speaker flag prevents a shutdown at 254, so only the rate and the divisor are
  // written there.
  p.play("N50");
  EXPECT_EQ(p.machine.now(), fast_ticks(254));
  EXPECT_EQ(p.tones.remaining(), 36);
  p.play_out();
  EXPECT_THAT(p.trace(),
              ElementsAre("0 timer 2048", "0 mode B6", "0 speaker on", "0 divisor 1075",
                          "254 timer 2048", "254 divisor 2", "290 speaker off", "290 timer 0"));
}

TEST(MusicPlayer, RejectionKeepsWhatWasQueuedPlaying) {
  Player p;
  // H is met after both notes are queued, and the throw does not take them back.
  EXPECT_THROW(p.play("MBMLN50N50H"), FatalError);
  p.play_out();
  EXPECT_EQ(p.played().size(), 2u);
}

TEST(MusicPlayer, CtrlBreakSilencesAtOnceAndPutsTheStandardRateBack) {
  Player p;
  p.play("MBMLT32L1N50N50N50");
  // The extra nanoseconds put the break between two ticks, so the trace shows that the break
  // handler itself silences the speaker, not the next tick.
  p.machine.schedule_ctrl_break(fast_ticks(100) + 12345);
  p.machine.sleep_until(fast_ticks(200));
  EXPECT_THAT(p.trace(), ElementsAre("0 timer 2048", "0 mode B6", "0 speaker on", "0 divisor 1075",
                                     "100+12345ns speaker off", "100+12345ns timer 0"));
  EXPECT_EQ(p.tones.remaining(), 0);
  EXPECT_EQ(p.tones.queued(), 0u);
  EXPECT_FALSE(p.tones.background_queue_in_use());
  // The next tone finds the break flag and ends the program with the break message.
  EXPECT_THROW(p.play("N50"), BreakRequested);
  // Throwing took the flag, so a later tone is not broken off again.
  EXPECT_FALSE(p.break_flag.is_set());
}

}  // namespace
}  // namespace copydrill
