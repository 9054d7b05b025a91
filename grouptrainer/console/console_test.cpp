/*
 * Drives a Console on a simulated machine: keys are typed at once or scheduled at a simulated
 * time, and the results are read back from the video cells, the cursor, the port log and the
 * clock. Time passes only as the simulation moves it, so a test can check that a call did not
 * wait, or woke at an exact moment. Calls that end the program are seen as a thrown ProgramEnd,
 * with the text left on the screen checked afterwards. Many tests place the cursor first, because
 * the console writes where the cursor stands.
 */
#include "grouptrainer/console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "grouptrainer/console/program_end.h"
#include "grouptrainer/testing/tone_trace.h"
#include "pc/sim/testing/test_machine.h"

namespace grouptrainer {
namespace {

// Longer than any line typed in the tests that use it, so the limit never cuts their input; the
// capacity test passes its own 4.
constexpr std::size_t kCapacity = 40;

class ConsoleTest : public testing::Test {
 protected:
  // Writes the cells directly rather than through the console, so that a cell the console blanked
  // can be told from one it left alone.
  void fill_screen(std::uint8_t character, std::uint8_t attribute) {
    for (int row = 0; row < kScreenRows; ++row) {
      for (int column = 0; column < kScreenColumns; ++column) {
        machine_.video().write_cell(row, column, character, attribute);
      }
    }
  }

  // The order of these three matters: members are built in order of declaration, and the speaker
  // and the console are each given the ones above them.
  pc::sim::TestMachine machine_;
  Speaker speaker_{machine_};
  Console console_{machine_, speaker_};
};

TEST_F(ConsoleTest, PollKeyGivesTheKeyCodesAndNeverWaits) {
  EXPECT_EQ(console_.poll_key(), kNoKey);
  EXPECT_EQ(machine_.now(), 0);
  machine_.type_key(pc::printable_key('a'));
  machine_.type_key(pc::function_key(10));
  machine_.type_key(pc::alt_letter_key('c'));
  // Alt-9 has scan code 80h, which lands in the high byte as 0x8000, or -32768 in the 16-bit key
  // code.
  machine_.type_key(pc::alt_digit_key(9));
  EXPECT_EQ(console_.poll_key(), 97);
  EXPECT_EQ(console_.poll_key(), 0x4400);
  EXPECT_EQ(console_.poll_key(), 0x2E00);
  EXPECT_EQ(console_.poll_key(), static_cast<KeyCode>(0x8000));
  EXPECT_EQ(console_.poll_key(), kNoKey);
  EXPECT_EQ(machine_.now(), 0);
}

TEST_F(ConsoleTest, WaitKeySleepsUntilAKeyArrives) {
  machine_.schedule_key(pc::seconds(3), pc::printable_key('x'));
  console_.wait_key();
  EXPECT_EQ(machine_.now(), pc::seconds(3));
  // The wait leaves the key in the buffer, so the poll after it still finds the x.
  EXPECT_EQ(console_.poll_key(), 'x');
}

TEST_F(ConsoleTest, PutCharMovesLikeATeletype) {
  console_.set_cursor(3, 5);
  // The a goes to column 5 and the b to column 6; the newline then moves both down a row and back
  // to column 0.
  console_.put_string("ab\n");
  EXPECT_EQ(console_.get_cursor(), (CursorPosition{4, 0}));
  EXPECT_EQ(machine_.row_text(3), "     ab");

  console_.set_cursor(4, 78);
  // The x fills column 78, the y column 79, and the z lands on the next row, which leaves the
  // cursor in column 1.
  console_.put_string("xyz");  // wraps from column 79
  EXPECT_EQ(console_.get_cursor(), (CursorPosition{5, 1}));
  EXPECT_EQ(machine_.video().read_cell(4, 79).character, 'y');
  EXPECT_EQ(machine_.video().read_cell(5, 0).character, 'z');

  // From column 1 the first backspace reaches column 0 and the other two change nothing.
  console_.put_string("\b\b\b");  // left without erasing, never past column 0
  EXPECT_EQ(console_.get_cursor(), (CursorPosition{5, 0}));
  EXPECT_EQ(machine_.video().read_cell(5, 0).character, 'z');
  // The q moves the cursor to column 1, and the carriage return brings it back without leaving the
  // row.
  console_.put_string("q\r");
  EXPECT_EQ(console_.get_cursor(), (CursorPosition{5, 0}));
}

TEST_F(ConsoleTest, PutCharKeepsTheCellAttribute) {
  // An attribute unlike the blank one, so that a write which replaced it would show.
  machine_.video().write_cell(0, 0, ' ', 0x1E);
  console_.set_cursor(0, 0);
  console_.put_char('A');
  EXPECT_EQ(machine_.video().read_cell(0, 0), (pc::Cell{'A', 0x1E}));
}

TEST_F(ConsoleTest, AMoveDownFromTheLastRowScrollsTheWholeScreen) {
  console_.set_cursor(0, 0);
  console_.put_string("top");
  console_.set_cursor(24, 0);
  // The newline on row 24 has no row to move to, so everything moves up one: "bottom" ends on row
  // 23 and "top" leaves the screen.
  console_.put_string("bottom\n");
  EXPECT_EQ(console_.get_cursor(), (CursorPosition{24, 0}));
  EXPECT_EQ(machine_.row_text(23), "bottom");
  EXPECT_EQ(machine_.row_text(24), "");
  EXPECT_EQ(machine_.row_text(0), "");
  EXPECT_EQ(machine_.video().read_cell(24, 0).attribute, kBlankAttribute);
}

TEST_F(ConsoleTest, BellBeepsAndDoesNotMove) {
  console_.set_cursor(2, 2);
  console_.put_char(std::uint8_t{7});
  EXPECT_EQ(console_.get_cursor(), (CursorPosition{2, 2}));
  const std::vector<Tone> tones = tones_of(machine_.port_log().events());
  ASSERT_EQ(tones.size(), 1u);
  // The beep is a tone of 1000 for 25 counts: 1331000 / 1000 gives the divider 1331, and 25 counts
  // of 10 ms last 250 ms.
  EXPECT_EQ(tones[0].divider, 1331u);
  EXPECT_EQ(tones[0].length(), pc::milliseconds(250));
}

TEST_F(ConsoleTest, ClearToEolBlanksToColumn79AndKeepsTheCursor) {
  // The first column clears the whole row, the last a single cell, and 40 splits the row in two.
  for (const std::int16_t column : {std::int16_t{0}, std::int16_t{79}, std::int16_t{40}}) {
    fill_screen('x', 0x1F);
    console_.set_cursor(6, column);
    console_.clear_to_eol();
    EXPECT_EQ(console_.get_cursor(), (CursorPosition{6, column}));
    for (int c = 0; c < kScreenColumns; ++c) {
      const pc::Cell expected = c >= column ? pc::Cell{' ', 7} : pc::Cell{'x', 0x1F};
      EXPECT_EQ(machine_.video().read_cell(6, c), expected) << column << " " << c;
    }
    // The cells just before and just after the row in screen order: clearing must not spill over
    // either end.
    EXPECT_EQ(machine_.video().read_cell(5, 79).character, 'x');
    EXPECT_EQ(machine_.video().read_cell(7, 0).character, 'x');
  }
}

TEST_F(ConsoleTest, ScrollUpOfTheTextAreaLeavesRow24AndTheCursor) {
  for (int row = 0; row < kScreenRows; ++row) {
    // Gives each row its own letter, A on row 0 to Y on row 24, so that the letter found after the
    // scroll tells which row it came from.
    machine_.video().write_cell(row, 0, static_cast<std::uint8_t>('A' + row), 0x1F);
  }
  console_.set_cursor(10, 10);
  // One row up within rows 0 to 23: row 0 takes the B of row 1, row 22 the X of row 23, and row 23
  // is blanked.
  console_.scroll_up(1, 0, 0, 23, 79);
  EXPECT_EQ(console_.get_cursor(), (CursorPosition{10, 10}));
  EXPECT_EQ(machine_.video().read_cell(0, 0).character, 'B');
  EXPECT_EQ(machine_.video().read_cell(22, 0).character, 'X');
  EXPECT_EQ(machine_.video().read_cell(23, 0), (pc::Cell{' ', 7}));
  EXPECT_EQ(machine_.video().read_cell(24, 0), (pc::Cell{'Y', 0x1F}));
}

TEST_F(ConsoleTest, ClearScreenBlanksEverythingAndKeepsTheCursor) {
  fill_screen('x', 0x4F);
  console_.set_cursor(12, 34);
  console_.clear_screen();
  EXPECT_EQ(console_.get_cursor(), (CursorPosition{12, 34}));
  for (int row = 0; row < kScreenRows; ++row) EXPECT_EQ(machine_.row_text(row), "");
  EXPECT_EQ(machine_.video().read_cell(24, 79).attribute, kBlankAttribute);
}

TEST_F(ConsoleTest, PrintFormattedFillsTheFieldsAsSignedDecimals) {
  console_.set_cursor(0, 0);
  // Values fill the fields from left to right, and the last percent sign, with no d after it, is
  // printed as it stands.
  console_.print_formatted("w%d c%d %d%d 100%", {13, -18, 1, 0});
  EXPECT_EQ(machine_.row_text(0), "w13 c-18 10 100%");
}

TEST_F(ConsoleTest, ScanIntStoresTheNumberOrKeepsTheValue) {
  const struct {
    const char* script;
    std::int16_t expected;
  } cases[] = {
      {"  -12ab{Enter}", -12},
      {"letters{Enter}", 7},
      {"{Enter}", 7},
      {"1{Ctrl-Z}", 7},  // end of input
      {"12{Backspace}5{Enter}", 15},
      {"99{Ctrl-X}3{Enter}", 3},
      {"4{Del}6{Enter}", 46},      // the Delete key has no character code
      {"{F1}{Alt-C}8{Enter}", 8},  // keys without a character type nothing
      {"1{Tab}5{Enter}", 1},       // the Tab is stored: the digits stop there
      {"65541{Enter}", 7},         // out of the 16 bits: kept
      {"-32769{Enter}", 7},
      {"-32768{Enter}", -32768},
  };
  for (const auto& c : cases) {
    // Set anew for each case, so an expected 7 means that the scan left the variable alone.
    std::int16_t value = 7;
    machine_.type(c.script);
    console_.scan_int(value, kCapacity);
    EXPECT_EQ(value, c.expected) << c.script;
  }
  // The returned kind tells apart the two ways a value is kept. 65541 is 65536 + 5, so cutting it
  // to 16 bits would have stored 5.
  std::int16_t value = 7;
  machine_.type("65541{Enter}");
  EXPECT_EQ(console_.scan_int(value, kCapacity), TypedNumber::Kind::out_of_range);
  machine_.type("x{Enter}");
  EXPECT_EQ(console_.scan_int(value, kCapacity), TypedNumber::Kind::none);
  machine_.type("9{Enter}");
  EXPECT_EQ(console_.scan_int(value, kCapacity), TypedNumber::Kind::number);
}

TEST_F(ConsoleTest, ReadLineStoresAndEchoesControlCodes) {
  pc::PortEventLog log;
  // This log starts empty and hears only the port writes from here on. It is a local passed by
  // address, so it is removed again before the test returns.
  machine_.add_port_listener(&log);
  console_.set_cursor(6, 0);
  machine_.type("1{Tab}5{Ctrl-G}{Esc}{Ctrl-A}{F2}{Alt-X}2{Enter}");
  // The literal is split before the 2 because a hex escape takes every hex digit that follows:
  // unsplit, \x012 would be one character. F2 and Alt-X have no character code and add nothing.
  EXPECT_EQ(console_.read_line(kCapacity),
            "1\t5\a\x1b\x01"
            "2");
  // Each shows as its glyph but the bell, which sounds and takes no column.
  EXPECT_EQ(machine_.row_text(6),
            "1\t5\x1b\x01"
            "2");
  EXPECT_EQ(tones_of(log.events()).size(), 1u);
  machine_.remove_port_listener(&log);
}

TEST_F(ConsoleTest, ReadLineEchoesAndErasesAndEndsWithANewline) {
  console_.set_cursor(4, 10);
  machine_.type("12{Backspace}5{Enter}");
  EXPECT_EQ(console_.read_line(kCapacity), "15");
  // The 5 stands where the erased 2 was. Enter moves the cursor to the next row but is not part of
  // the returned line.
  EXPECT_EQ(machine_.row_text(4), "          15");
  EXPECT_EQ(console_.get_cursor(), (CursorPosition{5, 0}));
}

TEST_F(ConsoleTest, ReadLineErasesOnCode127) {
  console_.set_cursor(0, 0);
  machine_.type("12");
  // Key 127 is built by hand with the scan code of Backspace. Time 0 is the present here, so these
  // keys queue up behind the 12.
  machine_.schedule_key(0, {127, pc::scan::kBackspace});
  machine_.schedule_key(0, pc::printable_key('5'));
  machine_.schedule_key(0, {13, pc::scan::kEnter});
  EXPECT_EQ(console_.read_line(kCapacity), "15");
  EXPECT_EQ(machine_.row_text(0), "15");
}

TEST_F(ConsoleTest, ReadLineKeepsAtMostItsCapacityOnItsRow) {
  console_.set_cursor(0, 0);
  machine_.type("123456{Enter}");
  // The 5 and the 6 are neither stored nor echoed, while Enter still ends the full line.
  EXPECT_EQ(console_.read_line(4), "1234");
  EXPECT_EQ(machine_.row_text(0), "1234");
}

TEST_F(ConsoleTest, ControlCInReadLineEndsTheProgram) {
  console_.set_cursor(3, 0);
  machine_.type("1{Ctrl-C}");
  EXPECT_THROW(console_.read_line(kCapacity), ProgramEnd);
  // The 1 was echoed before the break, and the message follows it on the same row before the
  // exception leaves read_line.
  EXPECT_EQ(machine_.row_text(3), "1*Control C*");
}

TEST_F(ConsoleTest, ReadKeyEchoGivesZeroThenTheScanCode) {
  console_.set_cursor(0, 0);
  machine_.type("a{F1}{Ctrl-Z}{Enter}");
  EXPECT_EQ(console_.read_key_echo(), 'a');
  // F1 takes two calls: the first gives 0 and echoes nothing, the second gives the scan code 3Bh
  // and echoes it as a semicolon.
  EXPECT_EQ(console_.read_key_echo(), 0);
  EXPECT_EQ(console_.read_key_echo(), 0x3B);
  EXPECT_EQ(console_.read_key_echo(), -1);
  // Three columns are used: the a, the semicolon and the glyph of Ctrl-Z, which is echoed although
  // the call returns -1.
  EXPECT_EQ(console_.get_cursor(), (CursorPosition{0, 3}));
  EXPECT_EQ(console_.read_key_echo(), 13);
  // Enter only returns to column 0 here; unlike read_line, the call does not go down a row.
  EXPECT_EQ(console_.get_cursor(), (CursorPosition{0, 0}));
  EXPECT_EQ(machine_.row_text(0), "a;\x1A");
}

TEST_F(ConsoleTest, CtrlBreakEndsTheProgramAtTheNextConsoleCall) {
  console_.set_cursor(0, 0);
  machine_.schedule_ctrl_break(pc::seconds(1));
  // The break arrives while read_key is asleep and ends the wait at that very moment.
  EXPECT_THROW(console_.read_key(), ProgramEnd);
  EXPECT_EQ(machine_.now(), pc::seconds(1));
  EXPECT_EQ(machine_.row_text(0), "^C");

  machine_.schedule_ctrl_break(pc::seconds(2));
  machine_.advance_to(pc::seconds(2));
  // The poll itself does not throw: it reads the mark as no key, and the pending break takes
  // effect at the output after it.
  EXPECT_EQ(console_.poll_key(), kNoKey);  // the keyboard's own mark of the break
  EXPECT_THROW(console_.put_char('x'), ProgramEnd);
}

TEST_F(ConsoleTest, ACtrlCFirstInTheBufferEndsTheProgramAtConsoleOutput) {
  const struct {
    const char* keys;
    bool polled_first;  // the program's own key poll reads one key before the output
    bool ends;
    const char* row;
  } cases[] = {
      {"{Ctrl-C}", false, true, "ab^C"},
      {"{Ctrl-C}x", false, true, "ab^C"},
      {"x{Ctrl-C}", false, false, "abc"},  // behind another key: the system does not see it
      {"{Ctrl-C}", true, false, "abc"},    // read by the poll: just a key
  };
  for (const auto& c : cases) {
    console_.clear_screen();
    // Needed in every round, since clear_screen leaves the cursor where the last case put it.
    console_.set_cursor(0, 0);
    console_.put_string("ab");
    machine_.type(c.keys);
    if (c.polled_first) {
      EXPECT_EQ(console_.poll_key(), 3) << c.keys;
    }
    if (c.ends) {
      EXPECT_THROW(console_.put_char('c'), ProgramEnd) << c.keys;
    } else {
      console_.put_char('c');
    }
    EXPECT_EQ(machine_.row_text(0), c.row) << c.keys;
    // Takes out whatever keys the case left, until neither an x nor a Ctrl-C is taken, so the next
    // case does not start with old input.
    while (machine_.take_key_if_character('x') || machine_.take_key_if_character(3)) {
    }
  }
}

TEST_F(ConsoleTest, KeysTypedBeforeABreakAreReadFirstThenItReadsAsNoKey) {
  machine_.schedule_key(pc::seconds(1), pc::printable_key('a'));
  machine_.schedule_ctrl_break(pc::seconds(1));
  machine_.schedule_key(pc::seconds(1), pc::printable_key('b'));
  machine_.advance_to(pc::seconds(1));
  EXPECT_EQ(console_.poll_key(), 'a');
  // The second poll meets the break's mark and not the b, which was scheduled after the break.
  EXPECT_EQ(console_.poll_key(), kNoKey);
  EXPECT_THROW(console_.put_char('x'), ProgramEnd);
}

TEST_F(ConsoleTest, CtrlBreakInReadLineSaysControlC) {
  console_.set_cursor(0, 0);
  machine_.schedule_ctrl_break(pc::seconds(1));
  EXPECT_THROW(console_.read_line(kCapacity), ProgramEnd);
  // read_line reports a break with the same words as a typed Ctrl-C, where read_key shows ^C.
  EXPECT_EQ(machine_.row_text(0), "*Control C*");
}

TEST(ConsoleClock, TimeOfDayComesFromTheMachine) {
  pc::MachineConfig config;
  // One hundredth before 13:15:00, so the 20 ms that follow carry over into the seconds and the
  // minutes.
  config.clock_at_start = {13, 14, 59, 99};
  pc::sim::SimMachine machine(config);
  Speaker speaker(machine);
  Console console(machine, speaker);
  machine.advance_to(pc::milliseconds(20));
  const ClockTime now = console.time_of_day();
  EXPECT_EQ(now.hours, 13);
  EXPECT_EQ(now.minutes, 15);
  EXPECT_EQ(now.seconds, 0);
}

}  // namespace
}  // namespace grouptrainer
