/*
 * Runs a Screen on a simulated machine and compares the cells, mode, cursor and tones it leaves
 * there with worked expectations. The fixtures start the screen before a test body runs, so the
 * body begins on a cleared screen with the cursor at row 1, column 1. Screen calls count rows and
 * columns from 1, while row_text(), read_cell() and write_cell() count from 0, so screen row 24 is
 * index 23. row_text() returns a row without its trailing blanks, and a blank row as an empty
 * string.
 */
#include "copydrill/console/screen/screen.h"
#include "copydrill/testing/fatal_error_testing.h"

#include <gtest/gtest.h>

#include "copydrill/console/base/fatal_error.h"
#include "copydrill/testing/recording_tone_output.h"
#include "pc/sim/testing/test_machine.h"

namespace copydrill {
namespace {

using namespace std::string_literals;

class ScreenTest : public testing::Test {
 protected:
  explicit ScreenTest(pc::MachineConfig config = {}) : machine_(config) { screen_.start(); }

  std::pair<int, int> cursor() const { return {screen_.row(), screen_.column()}; }

  // The declaration order matters: screen_ is built from the machine's video and tone_, so both
  // must come before it and outlive it.
  pc::sim::TestMachine machine_;
  RecordingToneOutput tone_;
  Screen screen_{machine_.video(), tone_};
};

TEST_F(ScreenTest, StartsClearedWithTheCursorHiddenAtTheTop) {
  // The fixture has already started the screen once; this cell gives the second start() something
  // to clear.
  machine_.video().write_cell(3, 3, 'X', 0x1F);
  screen_.start();
  EXPECT_EQ(machine_.video().mode(), 3);
  EXPECT_EQ(machine_.row_text(3), "");
  EXPECT_FALSE(machine_.video().cursor().visible);
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
  EXPECT_EQ(screen_.text_attribute(), 0x07);
}

TEST_F(ScreenTest, PrintValueWritesTheNumberAndOneSpace) {
  const struct {
    Real value;
    const char* text;
  } cases[] = {{12.0f, " 12 "}, {-3.0f, "-3 "}, {0.5f, " .5 "}};
  for (const auto& c : cases) {
    screen_.clear_display();
    screen_.print_value(c.value);
    // Four characters such as " 12 " leave the cursor in column 5. This check shows that the final
    // space was printed, since row_text() drops it and the next line has to add it back.
    EXPECT_EQ(cursor(), std::make_pair(1, static_cast<int>(strlen(c.text)) + 1)) << c.text;
    EXPECT_EQ(machine_.row_text(0) + " ", c.text);
  }
}

TEST_F(ScreenTest, AnItemLongerThanTheRestOfTheRowStartsOnTheNext) {
  screen_.place_cursor(1, 79);
  screen_.print_value(12);  // " 12 " with 2 columns left
  EXPECT_EQ(machine_.row_text(0), "");
  EXPECT_EQ(machine_.row_text(1), " 12");
  EXPECT_EQ(cursor(), std::make_pair(2, 5));

  screen_.place_cursor(1, 79);
  screen_.print_text("ab");  // fits exactly, and the cursor wraps
  EXPECT_EQ(machine_.row_text(0).substr(78), "ab");
  EXPECT_EQ(cursor(), std::make_pair(2, 1));

  screen_.place_cursor(5, 1);
  screen_.print_text(std::string(100, 'x'));  // in column 1: written at once, wrapping
  EXPECT_EQ(machine_.row_text(4), std::string(80, 'x'));
  EXPECT_EQ(machine_.row_text(5), std::string(20, 'x'));
  EXPECT_EQ(cursor(), std::make_pair(6, 21));
}

TEST_F(ScreenTest, ZonesAndTabs) {
  const struct {
    int from;
    // Zones begin at columns 1, 15, 29, 43 and 57. From column 60 the next would begin at 71,
    // where just 10 of the 80 columns are left for a zone of 14, so the cursor goes to the next
    // row.
    std::pair<int, int> zone_cursor;
  } zones[] = {{1, {1, 15}}, {36, {1, 43}}, {60, {2, 1}}, {43, {1, 57}}, {53, {1, 57}}};
  for (const auto& z : zones) {
    screen_.place_cursor(1, static_cast<Real>(z.from));
    screen_.next_print_zone();
    EXPECT_EQ(cursor(), z.zone_cursor) << "zone from column " << z.from;
  }

  screen_.clear_display();
  screen_.place_cursor(1, 30);
  screen_.print_text("A");
  screen_.tab_to_column(48);
  EXPECT_EQ(cursor(), std::make_pair(1, 48));
  // Column 60 is already past 48, so the tab takes a line end first and reaches column 48 of row
  // 4.
  screen_.place_cursor(3, 60);
  screen_.tab_to_column(48);
  EXPECT_EQ(cursor(), std::make_pair(4, 48));
  screen_.tab_to_column(0);  // counts as 1: past it, so a line end
  EXPECT_EQ(cursor(), std::make_pair(5, 1));
  // 85 - 80 = 5, and the cursor in column 1 has not passed that, so it stays on row 5.
  screen_.tab_to_column(85);  // modulo the width
  EXPECT_EQ(cursor(), std::make_pair(5, 5));

  screen_.place_cursor(7, 1);
  screen_.print_text("X", Ending::zone);
  screen_.print_value(5, Ending::line_end);
  // The zone puts the value at column 15. Its sign place is blank there, so 13 skipped columns and
  // that blank make 14 spaces, with the digit in column 16.
  EXPECT_EQ(machine_.row_text(6),
            "X"
            "              5");
  EXPECT_EQ(cursor(), std::make_pair(8, 1));
}

TEST_F(ScreenTest, ControlCharactersActInsteadOfBeingWritten) {
  screen_.print_text("A\aB");
  EXPECT_EQ(machine_.row_text(0), "AB");
  ASSERT_EQ(tone_.tones.size(), 1u);
  EXPECT_EQ(tone_.tones[0], (RecordingToneOutput::Tone{800, 128}));

  // Tab stops lie 8 columns apart at 1, 9, 17 and so on. From column 75 the next would be 81, past
  // the width, so the cursor wraps to column 1.
  const struct {
    int column;
    int after_tab;
  } tabs[] = {{1, 9}, {5, 9}, {9, 17}, {16, 17}, {75, 1}};
  for (const auto& t : tabs) {
    screen_.place_cursor(3, static_cast<Real>(t.column));
    screen_.print_text("\t");
    EXPECT_EQ(screen_.column(), t.after_tab) << "tab from column " << t.column;
  }

  screen_.place_cursor(5, 10);
  // The literal is split because c and d are hex digits and would otherwise be read as part of the
  // \x escapes. "ab" fills columns 10 and 11, three steps left lead from 12 to 9, "c" goes there,
  // one step right skips the "a", and "d" replaces the "b".
  screen_.print_text(
      "ab\x1D\x1D\x1D"
      "c\x1C"
      "d");
  EXPECT_EQ(machine_.row_text(4), "        cad");
  // A step left from column 1 goes to the end of the row above; at row 1, column 1 there is
  // nowhere to go and the cursor stays.
  screen_.place_cursor(6, 1);
  screen_.print_text("\x1D");
  EXPECT_EQ(cursor(), std::make_pair(5, 80));
  screen_.place_cursor(1, 1);
  screen_.print_text("\x1D");
  EXPECT_EQ(cursor(), std::make_pair(1, 1));

  screen_.place_cursor(7, 1);
  screen_.print_text("\b\x1B"s + '\0' + "\x0B");  // written as their characters
  EXPECT_EQ(machine_.row_text(6), "\b\x1B"s + '\0' + "\x0B");
  // "x" still lands on row 7, behind the four glyphs. Carriage return and line feed each make a
  // full line end, so "y" and "z" stand on rows 8 and 9.
  screen_.print_text("x\ry\nz");
  EXPECT_EQ(machine_.row_text(7), "y");
  EXPECT_EQ(machine_.row_text(8), "z");

  // The form feed clears the screen in the middle of the text: "before" is lost with the rest, and
  // "after" starts at the top.
  screen_.print_text("before\fafter");
  EXPECT_EQ(machine_.row_text(6), "");
  EXPECT_EQ(machine_.row_text(0), "after");
}

TEST_F(ScreenTest, TheWindowScrollsAtRow24AndRow25StaysPut) {
  screen_.place_cursor(25, 1);
  screen_.print_text("bottom");
  screen_.place_cursor(1, 1);
  // The line end after 24 scrolls the window once: the 1 is lost, 2 to 24 move to rows 1 to 23,
  // and the cursor stays on the blanked row 24.
  for (int row = 1; row <= 24; ++row) screen_.print_value(static_cast<Real>(row), Ending::line_end);
  EXPECT_EQ(machine_.row_text(0), " 2");
  EXPECT_EQ(machine_.row_text(22), " 24");
  EXPECT_EQ(machine_.row_text(23), "");
  EXPECT_EQ(machine_.row_text(24), "bottom");
  EXPECT_EQ(cursor(), std::make_pair(24, 1));

  screen_.set_text_colour(20);  // blinking red: the blank row takes the attribute
  screen_.place_cursor(24, 80);
  // Filling column 80 of row 24 wraps the cursor and so scrolls at once, which carries the "z" to
  // row 23. Colour 20 is 16 + 4, and the 16 becomes the attribute's top bit: 0x80 + 4 = 0x84.
  screen_.print_text("z");
  EXPECT_EQ(machine_.row_text(22).back(), 'z');
  EXPECT_EQ(machine_.video().read_cell(23, 0).attribute, 0x84);
  EXPECT_EQ(machine_.row_text(24), "bottom");
}

TEST_F(ScreenTest, BadArgumentsAreIllegalFunctionCalls) {
  const std::function<void()> bad[] = {
      [&] { screen_.place_cursor(26, 1); },     [&] { screen_.place_cursor(1, 81); },
      [&] { screen_.place_cursor(0, 1); },      [&] { screen_.place_cursor(1, 0); },
      [&] { screen_.place_cursor(1, 1, 256); }, [&] { screen_.place_cursor(1, 1, -1); },
      [&] { screen_.set_text_colour(32); },     [&] { screen_.set_text_colour(-1); },
      [&] { screen_.select_screen(3, 0); },     [&] { screen_.select_screen(0, 256); },
  };
  for (const auto& operation : bad)
    EXPECT_EQ(error_of(operation), ErrorKind::illegal_function_call);
  // 40000 is also outside rows 1 to 25, yet the error is overflow: the size of the number is
  // checked before its range.
  EXPECT_EQ(error_of([&] { screen_.place_cursor(40000, 1); }), ErrorKind::overflow);

  screen_.place_cursor(25, 80, 1);
  EXPECT_EQ(cursor(), std::make_pair(25, 80));
  EXPECT_TRUE(machine_.video().cursor().visible);
  screen_.place_cursor(2, 2, 0);
  EXPECT_FALSE(machine_.video().cursor().visible);
  screen_.select_screen(1, 0);
  // Column limits follow the width in use: 41 is valid on 80 columns but not on the 40 of this
  // mode.
  EXPECT_EQ(error_of([&] { screen_.place_cursor(1, 41); }), ErrorKind::illegal_function_call);
}

TEST_F(ScreenTest, SelectScreenChangesModeAndWidth) {
  screen_.set_text_colour(14);
  screen_.print_text("text");
  screen_.select_screen(0, 1);  // the mode in use: nothing changes
  EXPECT_EQ(machine_.row_text(0), "text");
  EXPECT_EQ(screen_.foreground(), 14);

  screen_.select_screen(1, 0);
  EXPECT_EQ(machine_.video().mode(), 4);
  EXPECT_EQ(screen_.width(), 40);
  EXPECT_EQ(screen_.foreground(), 7);
  EXPECT_EQ(screen_.text_attribute(), 3);  // text in colour 3
  machine_.video().plot(5, 5, 2);
  screen_.clear_display();
  EXPECT_EQ(machine_.video().read_pixel(5, 5), 0);

  screen_.print_text("credit");
  screen_.select_screen(0, 0);  // keeps the 40 columns
  EXPECT_EQ(machine_.video().mode(), 0);
  // The flag works in opposite directions: 0 means black-and-white in text but colour in 320 x
  // 200, so flag 1 gives mode 5 here, and flag 0 gave mode 4 above.
  screen_.select_screen(1, 1);
  EXPECT_EQ(machine_.video().mode(), 5);
  screen_.select_screen(2, 0);
  // Text takes its width from the mode being left. The 640 x 200 screen has 80 columns, hence mode
  // 3 and not the 40-column mode 1.
  screen_.select_screen(0, 1);
  EXPECT_EQ(machine_.video().mode(), 3);
  EXPECT_EQ(screen_.width(), 80);
  EXPECT_EQ(machine_.row_text(0), "");
  EXPECT_EQ(screen_.text_attribute(), 0x07);
  EXPECT_EQ(cursor(), std::make_pair(1, 1));
}

// The same fixture on a monochrome adapter, where a graphics request leaves the machine in text
// mode 7 at 80 columns.
class MonochromeScreenTest : public ScreenTest {
 protected:
  MonochromeScreenTest() : ScreenTest(pc::MachineConfig{pc::Adapter::monochrome, -1, {}}) {}
};

TEST_F(MonochromeScreenTest, GraphicsOnlyClears) {
  screen_.print_text("text");
  screen_.select_screen(1, 0);
  EXPECT_EQ(machine_.video().mode(), 7);
  EXPECT_EQ(machine_.row_text(0), "");
  EXPECT_EQ(screen_.width(), 80);
}

// Builds its own machine for each case, because the fixture would already have called start() and
// replaced the mode to be found. The 40-column graphics modes 4 and 5 lead to mode 0, the
// 80-column mode 6 to mode 2; the "X" shows that the screen is cleared even when the mode stays
// the same.
TEST(ScreenStart, SelectsTheTextModeThatGoesWithTheModeInUse) {
  const struct {
    int found;
    int selected;
  } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {5, 0}, {6, 2}};
  for (const auto& c : cases) {
    pc::sim::SimMachine machine(pc::MachineConfig{pc::Adapter::colour, c.found, {}});
    RecordingToneOutput tone;
    Screen screen(machine.video(), tone);
    machine.video().write_cell(0, 0, 'X', 0x07);
    screen.start();
    EXPECT_EQ(machine.video().mode(), c.selected) << c.found;
    EXPECT_EQ(machine.video().read_cell(0, 0).character, ' ') << c.found;
  }
}

}  // namespace
}  // namespace copydrill
