/*
 * Drives a ProgramFrame on a simulated machine through a normal return, end_program, a fatal error
 * and a run stopped from outside, and through a Ctrl-Break in mid-run. The tests look at the
 * simulated screen, the cursor, the count of tone stops and the break flag, both inside the body
 * and after run has returned.
 */
#include "copydrill/console/program/program_frame.h"

#include <gtest/gtest.h>

#include <cctype>

#include "copydrill/console/input/key_reader.h"
#include "copydrill/testing/recording_tone_output.h"
#include "pc/sim/testing/test_machine.h"

namespace copydrill {
namespace {

using namespace std::string_literals;

class ProgramFrameTest : public testing::Test {
 protected:
  pc::sim::TestMachine machine_;
  RecordingToneOutput tone_;
  BreakFlag break_flag_;
  // Members are built in order of declaration, and this initialiser calls machine_.video(), so the
  // machine has to be declared before the screen.
  Screen screen_{machine_.video(), tone_};
  FunctionKeys function_keys_;
  KeyReader keys_{machine_, break_flag_, function_keys_};
  ProgramFrame frame_{machine_, screen_, tone_, break_flag_, function_keys_};
};

TEST_F(ProgramFrameTest, StartsOnAClearedTextScreenAndEndsWithTheCursorBack) {
  // A leftover character, so that the empty row seen inside the body proves that the start cleared
  // the screen.
  machine_.video().write_cell(5, 5, 'X', 0x07);
  bool hidden_at_start = false;
  int stops_at_start = 0;
  const int status = frame_.run([&] {
    hidden_at_start = !machine_.video().cursor().visible;
    stops_at_start = tone_.stops;  // the tone player is put in its idle state first
    EXPECT_EQ(machine_.row_text(5), "");
    screen_.print_text("bye");
  });
  EXPECT_EQ(status, ProgramFrame::kEnded);
  EXPECT_TRUE(hidden_at_start);
  EXPECT_EQ(machine_.row_text(0), "bye");
  const pc::CursorState cursor = machine_.video().cursor();
  EXPECT_EQ(cursor.row, 1);  // after the line end
  EXPECT_EQ(cursor.column, 0);
  EXPECT_TRUE(cursor.visible);
  EXPECT_EQ(cursor.start_line, 6);
  EXPECT_EQ(cursor.end_line, 7);
  EXPECT_EQ(stops_at_start, 1);
  EXPECT_EQ(tone_.stops, 2);

  // The Ctrl-Break routine is gone with the program.
  machine_.press_ctrl_break();
  EXPECT_FALSE(break_flag_.is_set());
}

TEST_F(ProgramFrameTest, EndProgramLeavesFromAnywhereAndRestoresTheTextMode) {
  const int status = frame_.run([&] {
    screen_.select_screen(1, 0);
    screen_.print_text("title");
    frame_.end_program();
    // Reached only if end_program comes back instead of throwing.
    ADD_FAILURE() << "end_program returned";
  });
  EXPECT_EQ(status, ProgramFrame::kEnded);
  EXPECT_EQ(machine_.video().mode(), 3);
  EXPECT_EQ(machine_.row_text(0), "");  // selecting the mode again cleared it
  EXPECT_TRUE(machine_.video().cursor().visible);
}

TEST_F(ProgramFrameTest, AFatalErrorStaysOnTheScreenWithItsPlace) {
  std::uint32_t expected_place = 0;
  const int status = frame_.run([&] {
    screen_.select_screen(2, 0);
    screen_.print_text("credit");
    // The failing call is one line below this one, hence the + 1. The two statements must stay on
    // adjacent lines, or the expected place no longer matches.
    expected_place = place_of(Where::current()) + 1;
    screen_.place_cursor(26, 1);
  });
  EXPECT_EQ(status, ProgramFrame::kFailed);
  EXPECT_EQ(machine_.video().mode(), 6);  // not restored
  EXPECT_EQ(machine_.row_text(0), "credit");
  EXPECT_EQ(machine_.row_text(1), "Illegal function call at address " + place_text(expected_place));
  // The message before the place is 33 characters long. The place itself is four hex digits, a
  // colon and four more, with letters in upper case.
  const std::string place = machine_.row_text(1).substr(33);
  ASSERT_EQ(place.size(), 9u);
  for (std::size_t i = 0; i < place.size(); ++i) {
    EXPECT_TRUE(i == 4 ? place[i] == ':' : std::isxdigit(place[i]) && !std::islower(place[i]))
        << place;
  }
  // Counted from 0: the message went to row 1 and the line end in finish moved the cursor below
  // it.
  EXPECT_EQ(machine_.video().cursor().row, 2);
  EXPECT_TRUE(machine_.video().cursor().visible);
  EXPECT_EQ(tone_.stops, 2);  // at the start and at the end
}

TEST_F(ProgramFrameTest, CtrlBreakWhilePollingStopsTheSoundAndReadsAsControlC) {
  frame_.run([&] {
    function_keys_.set_text(1, "AB");
    machine_.type_key(pc::function_key(1));
    // Taking only "A" leaves "B" pending, which gives the break routine something to drop.
    EXPECT_EQ(keys_.read_key_nowait(), "A");
    // The break is due at 10 ms and the sleep lasts until 20 ms, so the routine runs during the
    // sleep, before the next key read.
    machine_.schedule_ctrl_break(machine_.now() + pc::milliseconds(10));
    machine_.sleep_until(machine_.now() + pc::milliseconds(20));
    EXPECT_EQ(tone_.stops, 2);  // at once, at interrupt time (the first at the start)
    EXPECT_EQ(keys_.read_key_nowait(), "\x03");
    EXPECT_EQ(keys_.read_key_nowait(), "");  // once only, and "B" is dropped
  });
}

TEST_F(ProgramFrameTest, AStoppedRunPassesThroughAndTakesTheRoutineAway) {
  // The script holds a wait and no key, so wait_for_key is still waiting when the machine stops
  // the run. RunStopped is not caught in run, and unwinding takes the break handler away.
  machine_.type("{wait 1s}");
  EXPECT_THROW(frame_.run([&] { keys_.wait_for_key(); }), pc::RunStopped);
  machine_.press_ctrl_break();
  EXPECT_FALSE(break_flag_.is_set());
}

}  // namespace
}  // namespace copydrill
