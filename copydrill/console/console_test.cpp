/*
 * Runs the console as a whole on a simulated machine and reads the result back from its screen. In
 * the two prompt tests a break leaves input_value() without a value, and run_program() ends with
 * the message and a failed status. The last test builds its own machine and console, as it needs a
 * set clock and data records.
 */
#include "copydrill/console/console.h"

#include <gtest/gtest.h>

#include "copydrill/testing/recording_tone_output.h"
#include "pc/sim/testing/test_machine.h"

namespace copydrill {
namespace {

// The parts as the console wires them: the frame, the prompt, the key read and the break flag.
class ConsoleFacadeTest : public testing::Test {
 protected:
  pc::sim::TestMachine machine_;
  RecordingToneOutput tone_;
  BreakFlag break_flag_;
  Console console_{machine_, tone_, break_flag_};
};

TEST_F(ConsoleFacadeTest, ControlCAtThePromptIsTheBreakMessage) {
  machine_.type("12{Ctrl-C}");
  const int status = console_.run_program([&] {
    console_.input_value("SPEED");
    ADD_FAILURE() << "input_value returned";
  });
  EXPECT_EQ(status, ProgramFrame::kFailed);
  EXPECT_EQ(machine_.row_text(0), "SPEED? 12");
  EXPECT_EQ(machine_.row_text(1), "*Break*");
  EXPECT_EQ(machine_.video().cursor().row, 2);
}

TEST_F(ConsoleFacadeTest, CtrlBreakAtThePromptIsTheBreakMessage) {
  machine_.type("12{wait 1s}{Ctrl-Break}{wait 1s}");
  const int status = console_.run_program([&] { console_.input_value("SPEED"); });
  EXPECT_EQ(status, ProgramFrame::kFailed);
  EXPECT_EQ(machine_.row_text(1), "*Break*");
  EXPECT_GE(tone_.stops, 2);  // the routine, then the end
}

TEST_F(ConsoleFacadeTest, ConsoleServicesOfTheClockRandomNumbersAndData) {
  pc::sim::SimMachine machine(pc::MachineConfig{pc::Adapter::colour, -1, {12, 34, 56, 50}});
  Console console(machine, tone_, break_flag_, {"1, 2", "\"A\""});
  // The last field, 50, rounds 56 seconds up to 57; three seconds later the same rounding carries
  // 59 into the next minute.
  EXPECT_EQ(console.time_of_day_text(), "12:34:57");
  machine.advance_to(pc::seconds(3));
  EXPECT_EQ(console.time_of_day_text(), "12:35:00");
  EXPECT_EQ(console.next_random(), static_cast<Real>(0x2AF2B4) / 16777216.0f);
  Real number = 0;
  Text text;
  console.read_data_item(number);
  console.read_data_item(number);
  console.read_data_item(text);
  EXPECT_EQ(number, 2.0f);
  EXPECT_EQ(text, "A");
  // The three items are used up, so a fourth read fails. Only 23 characters are compared, since
  // the place after them changes with the line of this call.
  const int status = console.run_program([&] { console.read_data_item(text); });
  EXPECT_EQ(status, ProgramFrame::kFailed);
  std::string message;
  for (int column = 0; column < 23; ++column) {
    message += static_cast<char>(machine.video().read_cell(1, column).character);
  }
  EXPECT_EQ(message, "Out of DATA at address ");
}

}  // namespace
}  // namespace copydrill
