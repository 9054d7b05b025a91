/*
 * Checks the test machine itself: screen read-back, the time limit, key scripts and the port log.
 * Each test builds its own machine, whose virtual time starts at 0, so the expected times can be
 * exact. Time moves on by sleeping, by reading a key that has yet to arrive, or by advancing
 * directly.
 */
#include "pc/sim/testing/test_machine.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "pc/ports.h"

namespace pc::sim {
namespace {

TEST(TestMachine, ReadsRowsFromZeroWithoutTrailingBlanks) {
  TestMachine machine;
  machine.video().write_cell(0, 0, 'A', 0x07);
  machine.video().write_cell(0, 2, 'B', 0x1F);
  machine.video().write_cell(24, 79, 'Z', 0x07);
  EXPECT_EQ(machine.row_text(0), "A B");
  EXPECT_EQ(machine.row_text(1), "");
  EXPECT_EQ(machine.row_text(24), std::string(79, ' ') + "Z");
  // Columns 1 to 3: unlike row_text, text_at keeps the trailing blank.
  EXPECT_EQ(machine.text_at(0, 1, 3), " B ");
  EXPECT_EQ(machine.attribute_at(0, 2), 0x1F);
}

// A run that never ends (a program waiting for an answer that never comes) ends at the
// machine's time limit, and the test fails saying why; a test may give itself longer.
TEST(TestMachine, ARunawayEndsAtTheTimeLimitAndFailsItsTest) {
  TestMachine machine;
  // The inner EXPECT_THROW takes the RunStopped, so the one failure left is the one
  // on_time_limit() adds. The outer macro demands exactly one failure, holding this text, and
  // keeps it from failing this test.
  EXPECT_NONFATAL_FAILURE(
      { EXPECT_THROW(machine.sleep_until(2 * TestMachine::kTimeLimit), RunStopped); },
      "past its time limit, 1h of virtual time");
  EXPECT_EQ(machine.now(), TestMachine::kTimeLimit);

  TestMachine longer;
  longer.set_time_limit(2 * TestMachine::kTimeLimit);
  longer.sleep_until(TestMachine::kTimeLimit + seconds(1));
  EXPECT_EQ(longer.now(), TestMachine::kTimeLimit + seconds(1));
}

TEST(TestMachine, TypesScriptsAndRefusesMalformedOnes) {
  TestMachine machine;
  machine.type("a{wait 1s}b");
  EXPECT_EQ(machine.read_key().character, 'a');
  // The second key comes after the script's wait, so reading it moves the clock from 0 to 1 s.
  EXPECT_EQ(machine.read_key().character, 'b');
  EXPECT_EQ(machine.now(), seconds(1));
  EXPECT_THROW(machine.type("{wait"), std::invalid_argument);
}

TEST(TestMachine, LogsEveryPortWriteFromTheStart) {
  TestMachine machine;
  machine.out(port::kSpeakerControl, 0x03);
  machine.advance_to(milliseconds(5));
  machine.out(port::kSpeakerControl, 0x00);
  const std::vector<PortEvent> expected = {{0, port::kSpeakerControl, 0x03},
                                           {milliseconds(5), port::kSpeakerControl, 0x00}};
  EXPECT_EQ(machine.port_log().events(), expected);
}

}  // namespace
}  // namespace pc::sim
