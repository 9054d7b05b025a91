/*
 * Feeds keystrokes to a simulated machine and checks the texts that come out of the reader. The
 * reader shares the break flag and the function keys with the test, which sets them directly.
 * Waiting is checked by the simulated clock: the time at which a read returns shows what woke it.
 */
#include "copydrill/console/input/key_reader.h"

#include <gtest/gtest.h>

#include "pc/sim/sim_machine.h"

namespace copydrill {
namespace {

using namespace std::string_literals;

class KeyReaderTest : public testing::Test {
 protected:
  pc::sim::SimMachine machine_;
  BreakFlag break_flag_;
  FunctionKeys function_keys_;
  KeyReader keys_{machine_, break_flag_, function_keys_};
};

TEST_F(KeyReaderTest, GivesOneCharacterOrZeroAndTheScanCode) {
  // The s suffix keeps the leading 0, at which a plain literal would end. The second character is
  // the scan code: F9 has 67, which is C.
  const struct {
    pc::Keystroke key;
    Text text;
  } cases[] = {
      {pc::printable_key('a'), "a"},
      {pc::Keystroke{13, pc::scan::kEnter}, "\r"},
      {pc::Keystroke{8, pc::scan::kBackspace}, "\b"},
      {pc::ctrl_letter_key('C'), "\x03"},
      {pc::function_key(9), "\0C"s},
      {pc::function_key(10), "\0D"s},
      {pc::extended_key(pc::scan::kUp), "\0H"s},
      {pc::alt_letter_key('X'), "\0-"s},
  };
  EXPECT_EQ(keys_.read_key_nowait(), "");
  for (const auto& c : cases) {
    machine_.type_key(c.key);
    EXPECT_EQ(keys_.read_key_nowait(), c.text);
    EXPECT_EQ(keys_.read_key_nowait(), "");
  }
}

TEST_F(KeyReaderTest, ReportsTheBreakFlagOnceAsControlC) {
  machine_.type_key(pc::printable_key('a'));
  break_flag_.set();
  // The break overtakes the a typed before it, and that key is still there for the next read.
  EXPECT_EQ(keys_.read_key_nowait(), "\x03");
  EXPECT_FALSE(break_flag_.is_set());
  EXPECT_EQ(keys_.read_key_nowait(), "a");
}

TEST_F(KeyReaderTest, AFunctionKeyWithATextDeliversIt) {
  function_keys_.set_text(1, "RUN this is too long");
  // The text is cut to 15 characters.
  EXPECT_EQ(function_keys_.text(1), "RUN this is too");
  function_keys_.set_text(2, "AB");
  machine_.type_key(pc::function_key(2));
  machine_.type_key(pc::function_key(1));
  EXPECT_EQ(keys_.read_key_nowait(), "A");
  EXPECT_EQ(keys_.read_key_nowait(), "B");
  EXPECT_EQ(keys_.read_key_nowait(), "R");
  // Only the R of F1's text has been read; the other 14 characters go.
  function_keys_.drop_pending();  // what Ctrl-Break does
  EXPECT_EQ(keys_.read_key_nowait(), "");

  function_keys_.blank_function_keys();
  machine_.type_key(pc::function_key(1));
  EXPECT_EQ(keys_.read_key_nowait(), "\0;"s);
}

TEST_F(KeyReaderTest, AWaitingReadSleepsUntilAKeyOrABreak) {
  machine_.schedule_key(pc::seconds(3), pc::printable_key('z'));
  EXPECT_EQ(keys_.wait_for_key(), "z");
  EXPECT_EQ(machine_.now(), pc::seconds(3));

  // No key announces a break, yet the read wakes to see the flag at once.
  machine_.schedule_ctrl_break(pc::seconds(5));
  const pc::InstalledHandler routine = machine_.set_break_handler([this] { break_flag_.set(); });
  machine_.schedule_key(pc::seconds(60), pc::printable_key('y'));
  EXPECT_EQ(keys_.wait_for_key(), "\x03");
  // Had the read slept on to the y, the clock would stand at 60 seconds.
  EXPECT_EQ(machine_.now(), pc::seconds(5));
}

}  // namespace
}  // namespace copydrill
