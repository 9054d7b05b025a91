/*
 * Types key scripts into the editor on a simulated machine and compares three results: the
 * returned line, the characters on the screen and the warning tones. Fixed cases cover single
 * keys, tabs, the length limit and scrolling, and a random run checks that line and screen agree
 * after long mixes of edits. The last tests sample the cursor from a timer handler while the
 * editor waits.
 */
#include "copydrill/console/input/line_editor.h"

#include <gtest/gtest.h>

#include "copydrill/console/base/fatal_error.h"
#include "copydrill/testing/recording_tone_output.h"
#include "pc/sim/testing/test_machine.h"

namespace copydrill {
namespace {

// The editor behind the numeric prompt, driven by key scripts on a fresh screen.
class LineEditorTest : public testing::Test {
 protected:
  LineEditorTest() { screen_.start(); }

  // The script must end in Enter or a break, since nothing else makes read_line() return.
  Text line(const std::string& script) {
    machine_.type(script);
    return editor_.read_line();
  }
  // A warning is a high tone followed by a low one, so the tones are checked in pairs: 13 warnings
  // leave 26 tones. An odd count fails.
  int warnings() const {
    int count = 0;
    for (std::size_t i = 0; i + 1 < tone_.tones.size(); i += 2) {
      EXPECT_EQ(tone_.tones[i], (RecordingToneOutput::Tone{1000, 32}));
      EXPECT_EQ(tone_.tones[i + 1], (RecordingToneOutput::Tone{500, 32}));
      ++count;
    }
    EXPECT_EQ(tone_.tones.size() % 2, 0u);
    return count;
  }

  pc::sim::TestMachine machine_;
  RecordingToneOutput tone_;
  BreakFlag break_flag_;
  Screen screen_{machine_.video(), tone_};
  FunctionKeys function_keys_;
  KeyReader keys_{machine_, break_flag_, function_keys_};
  LineEditor editor_{screen_, keys_, tone_};
};

TEST_F(LineEditorTest, EditingKeys) {
  // In the case where an arrow ends insert mode, the first Left puts the cursor on the 2 and the
  // second on the 1, so 5 replaces the 1. The 13 warnings come from nine extended keys and four
  // control characters, while the 1 and the 2 are kept.
  const struct {
    const char* keys;
    const char* line;
    int warnings;
  } cases[] = {
      {"20{Enter}", "20", 0},
      {"{Enter}", "", 0},
      {"1234{Left}{Left}9{Enter}", "1294", 0},
      {"1234{Left}{Left}{Ins}9{Enter}", "12934", 0},
      {"1234{Left}{Left}{Ctrl-R}98{Enter}", "129834", 0},
      {"12{Left}{Ins}{Left}5{Enter}", "52", 0},  // an arrow ends insert mode
      {"12{Ins}{End}{Left}5{Enter}", "15", 0},
      {"123{Esc}45{Enter}", "45", 0},
      {"12{Ins}{Esc}3{Left}4{Enter}", "4", 0},
      {"12345{Left}{Left}{Left}{Ctrl-End}{Enter}", "12", 0},
      {"12345{Left}{Left}{Left}{Ctrl-E}6{Enter}", "126", 0},
      {"{Backspace}7{Enter}", "7", 0},
      {"{Left}{Backspace}{Del}7{Enter}", "7", 0},
      {"123{Left}{Backspace}{Enter}", "13", 0},
      {"123{Left}{Left}{Del}{Enter}", "13", 0},
      {"123{Left}{Left}{End}4{Enter}", "1234", 0},
      {"123{Left}{Left}{Ctrl-N}4{Enter}", "1234", 0},
      {"12{Right}{Right}{Left}3{Enter}", "13", 0},
      {"1{Home}{Up}{Down}{Ctrl-Home}{Ctrl-Left}{Ctrl-Right}{Ctrl-B}{Ctrl-F}{Ctrl-K}{Ctrl-L}"
       "{PgUp}{F1}{Alt-A}2{Enter}",
       "12", 13},
      {"a{Ctrl-A}{Ctrl-G}b{Enter}",
       "a\x01\x07"
       "b",
       0},  // other control characters are kept
  };
  for (const auto& c : cases) {
    // The cases share one editor and screen, so the old tones and text must go before the warnings
    // and the first row are compared.
    tone_.tones.clear();
    screen_.clear_display();
    EXPECT_EQ(line(c.keys), c.line) << c.keys;
    EXPECT_EQ(warnings(), c.warnings) << c.keys;
    EXPECT_EQ(machine_.row_text(0), c.line) << c.keys;  // the screen shows the line as stored
    EXPECT_EQ(screen_.row(), 2) << c.keys;
    EXPECT_EQ(screen_.column(), 1) << c.keys;
  }
}

TEST_F(LineEditorTest, TabBlanksUpToTheNextColumnThatIsAMultipleOfEight) {
  screen_.print_text("? ");  // the cursor at column 3
  // That is 5 blanks, the 5 in column 8, then 7 blanks from column 9.
  EXPECT_EQ(line("{Tab}5{Tab}6{Enter}"), "     5       6");
  EXPECT_EQ(machine_.row_text(0), "?      5       6");  // 5 in column 8, 6 in column 16
}

TEST_F(LineEditorTest, TheLineHoldsAtMost255Characters) {
  std::string keys;
  for (int i = 0; i < 3; ++i) keys += std::string(100, 'x') + "{wait 10ms}";
  // Of 300 characters 255 stay. Left puts the cursor inside the full line, where an inserted y
  // would still lengthen it and is refused.
  EXPECT_EQ(line(keys + "{Left}{Ins}y{Enter}"), std::string(254, 'x') + "x");
  EXPECT_EQ(warnings(), 46);  // 45 characters too many, and the inserted one
  EXPECT_EQ(machine_.row_text(0), std::string(80, 'x'));
  EXPECT_EQ(machine_.row_text(3), std::string(15, 'x'));
  // 255 characters fill three rows of 80 and 15 cells of row 4, so the next row is 5.
  EXPECT_EQ(screen_.row(), 5);
}

TEST_F(LineEditorTest, ALongLineOnTheLastRowsScrollsTheWindow) {
  screen_.place_cursor(23, 1);
  screen_.print_text("above");
  screen_.place_cursor(24, 75);
  EXPECT_EQ(line("abcdefghij{Enter}"), "abcdefghij");
  // Two scrolls moved it up from index 22: one when the sixth character reached the end of row 24,
  // one when Enter ended the line there.
  EXPECT_EQ(machine_.row_text(20), "above");
  EXPECT_EQ(machine_.row_text(21).substr(74), "abcdef");
  EXPECT_EQ(machine_.row_text(22), "ghij");
  EXPECT_EQ(screen_.row(), 24);
}

// Random edits against a plain model of the line: the stored line and the screen agree, and the
// line never passes 255 characters.
TEST_F(LineEditorTest, RandomEditsKeepTheScreenAndTheLineInStep) {
  const pc::Keystroke keys[] = {
      pc::printable_key('a'),
      pc::printable_key('7'),
      pc::printable_key(' '),
      pc::Keystroke{8, pc::scan::kBackspace},
      pc::Keystroke{9, pc::scan::kTab},
      pc::Keystroke{27, pc::scan::kEscape},
      pc::extended_key(pc::scan::kLeft),
      pc::extended_key(pc::scan::kRight),
      pc::extended_key(pc::scan::kEnd),
      pc::extended_key(pc::scan::kCtrlEnd),
      pc::extended_key(pc::scan::kDelete),
      pc::extended_key(pc::scan::kInsert),
      pc::extended_key(pc::scan::kHome),
      pc::ctrl_letter_key('R'),
  };
  std::uint32_t seed = 12345;
  // A small generator with a fixed seed, so that a failing round can be repeated. It returns 0 to
  // n - 1 from the upper bits, as the low bits of such a generator repeat quickly.
  const auto next = [&seed](std::uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  };
  for (int round = 0; round < 40; ++round) {
    screen_.clear_display();
    const int presses = 50 + static_cast<int>(next(400));
    for (int i = 0; i < presses; ++i) {
      // Mostly characters, so that long lines happen.
      const pc::Keystroke key = next(3) == 0 ? keys[next(std::size(keys))] : keys[next(3)];
      machine_.schedule_key(machine_.now() + pc::milliseconds(i + 1), key);
    }
    machine_.schedule_key(machine_.now() + pc::milliseconds(presses + 1),
                          pc::Keystroke{13, pc::scan::kEnter});
    const Text typed = editor_.read_line();
    ASSERT_LE(typed.size(), LineEditor::kLongestLine);
    // Three cells past the end are checked too, so that a deleted character left on the screen is
    // found. The cleared screen puts the line's start at cell 0.
    for (std::size_t i = 0; i < typed.size() + 3; ++i) {
      const auto cell =
          machine_.video().read_cell(static_cast<int>(i / 80), static_cast<int>(i % 80));
      const char expected = i < typed.size() ? typed[i] : ' ';
      ASSERT_EQ(static_cast<char>(cell.character), expected) << "round " << round << " cell " << i;
    }
  }
}

TEST_F(LineEditorTest, ControlCIsABreak) {
  machine_.type("12{Ctrl-C}");
  EXPECT_THROW(editor_.read_line(), BreakRequested);
  // The exception skips the rest of read_line(), so this holds only because the cursor is hidden
  // before the key is handled.
  EXPECT_FALSE(machine_.video().cursor().visible);
}

TEST_F(LineEditorTest, TheCursorShowsOnlyWhileAKeyIsAwaited) {
  machine_.schedule_key(pc::seconds(1), pc::printable_key('1'));
  machine_.schedule_key(pc::seconds(2), pc::Keystroke{13, pc::scan::kEnter});
  bool shown_while_waiting = false;
  // The handler runs while read_line() sleeps, which is when the cursor can be seen; |= keeps an
  // earlier sighting.
  const pc::InstalledHandler watch =
      machine_.set_timer_handler([&] { shown_while_waiting |= machine_.video().cursor().visible; });
  EXPECT_EQ(editor_.read_line(), "1");
  EXPECT_TRUE(shown_while_waiting);
  EXPECT_FALSE(machine_.video().cursor().visible);
}

TEST_F(LineEditorTest, OnAGraphicsScreenTheCursorIsABlockInThePixelsOfItsCell) {
  screen_.select_screen(1, 0);
  screen_.print_text("N? ");  // the cursor at column 4, colour 3
  auto cell_pixels = [&](int column) {
    std::vector<std::uint8_t> pixels;
    for (int y = 0; y < 8; ++y) {
      for (int x = 0; x < 8; ++x) pixels.push_back(machine_.video().read_pixel(column * 8 + x, y));
    }
    return pixels;
  };
  // Cells are 8 by 8 pixels, so 64 values; 3 is the text colour and 0 the background.
  const std::vector<std::uint8_t> block(64, 3);
  const std::vector<std::uint8_t> blank(64, 0);
  const auto letter_n = cell_pixels(0);
  machine_.schedule_key(pc::seconds(1), pc::printable_key('7'));
  machine_.schedule_key(pc::seconds(2), pc::Keystroke{13, pc::scan::kEnter});
  std::vector<std::vector<std::uint8_t>> third;
  std::vector<std::vector<std::uint8_t>> fourth;
  const pc::InstalledHandler probe = machine_.set_timer_handler([&] {
    // cell_pixels() counts columns from 0, so these are the screen's columns 4 and 5.
    third.push_back(cell_pixels(3));
    fourth.push_back(cell_pixels(4));
  });
  EXPECT_EQ(editor_.read_line(), "7");
  // While the first key is awaited the block stands on column 4, then on column 5.
  ASSERT_GE(third.size(), 30u);
  EXPECT_EQ(third.front(), block);
  EXPECT_EQ(fourth.front(), blank);
  EXPECT_EQ(fourth.back(), block);
  EXPECT_NE(third.back(), block);
  EXPECT_NE(third.back(), blank);  // the 7
  // Taken out after the last key, and the cells around it kept.
  EXPECT_EQ(cell_pixels(4), blank);
  EXPECT_EQ(cell_pixels(0), letter_n);
}

}  // namespace
}  // namespace copydrill
