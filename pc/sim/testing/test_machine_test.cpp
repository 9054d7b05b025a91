/*
 * Checks the test machine through its public calls: cells written and read back, scripts typed and
 * refused, and port writes compared with the log, times included.
 */
#include "pc/sim/testing/test_machine.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "pc/ports.h"

namespace pc::sim {
namespace {

TEST(TestMachine, ReadsRowsFromZeroWithoutTrailingBlanks) {
  TestMachine machine;
  machine.video().write_cell(0, 0, 'A', 0x07);
  machine.video().write_cell(0, 2, 'B', 0x1F);
  // The last cell of the 25 by 80 screen: its row keeps 79 leading blanks, since just the trailing
  // ones are dropped.
  machine.video().write_cell(24, 79, 'Z', 0x07);
  EXPECT_EQ(machine.row_text(0), "A B");
  EXPECT_EQ(machine.row_text(1), "");
  EXPECT_EQ(machine.row_text(24), std::string(79, ' ') + "Z");
  EXPECT_EQ(machine.text_at(0, 1, 3), " B ");
  EXPECT_EQ(machine.attribute_at(0, 2), 0x1F);
}

TEST(TestMachine, TypesScriptsAndRefusesMalformedOnes) {
  TestMachine machine;
  machine.type("a{wait 1s}b");
  EXPECT_EQ(machine.read_key().character, 'a');
  EXPECT_EQ(machine.read_key().character, 'b');
  // The clock starts at 0 and stands at the scripted second once 'b' is read.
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
