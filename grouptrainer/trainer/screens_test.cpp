/*
 * Runs the screen functions and the field editor against a simulated machine, with keys typed in
 * advance and the result read back from the text of its rows and the cursor position. A separate
 * test without a machine compares the help and status texts with CHARSET, so the copies of the
 * character groups cannot drift apart unnoticed.
 */
#include "grouptrainer/trainer/screens.h"

#include <gtest/gtest.h>

#include "grouptrainer/trainer/character_set.h"
#include "grouptrainer/trainer/field_editor.h"
#include "grouptrainer/trainer/screen_texts.h"
#include "pc/sim/testing/test_machine.h"

namespace grouptrainer {
namespace {

// The order of the members matters: speaker_ is built on machine_, and console_ on both.
class ScreensTest : public testing::Test {
 protected:
  pc::sim::TestMachine machine_;
  Speaker speaker_{machine_};
  Console console_{machine_, speaker_};
};

TEST(ScreenTexts, HelpAndStatusListTheGroupsOfTheSet) {
  for (std::size_t group = 0; group < 8; ++group) {
    const std::string_view line = kHelpLines[group];
    const char key_digit = static_cast<char>('1' + group);
    EXPECT_EQ(line[0], 'F');
    EXPECT_EQ(line[1], key_digit);
    for (std::size_t k = 0; k < 5; ++k) {
      // Group 1, for example, is the F2 line, whose '?' stands at column 36 and 'T' at column 39.
      EXPECT_EQ(line[36 + 3 * k], CHARSET[5 * group + k]) << line;
    }
    std::string listed(1, key_digit);
    listed += '=';
    listed += CHARSET.substr(5 * group, 5);
    EXPECT_NE(kStatusText.find(listed), std::string_view::npos) << listed;
  }
  for (const std::string_view line : kHelpLines) EXPECT_EQ(line.size(), 49u) << line;
}

TEST_F(ScreensTest, TheStatusLineBlanksRow24FirstAndPutsTheCursorBack) {
  console_.set_cursor(24, 0);
  // The row is filled beforehand so that any part show_status failed to blank would remain as x
  // after the status text. 79 characters stop short of the last column of an 80-column row.
  console_.put_string(std::string(79, 'x'));
  console_.set_cursor(7, 33);
  show_status(console_, {13, 18, 3, false});
  EXPECT_EQ(machine_.row_text(24),
            "w13 c18 40 1=.EJIQ 2=?TYAZ 3=,RCSO 4=58NDP 5=62XHF 6=49MGU 7=70KBL 8=-31VW");
  EXPECT_EQ(console_.get_cursor(), (CursorPosition{7, 33}));
  // Group 2 with previous groups on prints as "31".
  show_status(console_, {5, 120, 2, true});
  EXPECT_TRUE(machine_.row_text(24).starts_with("w5 c120 31 1="));
}

TEST_F(ScreensTest, TheFieldEditorEditsWithinItsField) {
  const struct {
    const char* keys;
    const char* reply;
    const char* shown;
  } cases[] = {
      {"12{Backspace}5{Enter}", "15", "15"},
      {"{Enter}", "", ""},
      {"{Backspace}{Backspace}7{Enter}", "7", "7"},
      {"1234567890123{Enter}", "123456789", "123456789"},
      {"12{F1}{Alt-C}3{Enter}", "123", "123"},  // keys without a character code: nothing
      // Control codes are stored and echoed; the bell sounds and takes no column.
      {"1{Tab}5{Enter}", "1\t5", "1\t5"},
      {"{Esc}{Ctrl-G}{Ctrl-A}7{Enter}",
       "\x1b\a\x01"
       "7",
       "\x1b\x01"
       "7"},
      {"ab{Backspace}{Backspace}{Backspace}c{Enter}", "c", "c"},
  };
  for (const auto& c : cases) {
    console_.set_cursor(24, 0);
    console_.clear_to_eol();
    console_.put_string("Rate = 5.  Input new rate - ");
    // The keys are queued before the call, since read_field takes its input from them until Enter.
    machine_.type(c.keys);
    EXPECT_EQ(read_field(console_), c.reply) << c.keys;
    const std::string shown = std::string("Rate = 5.  Input new rate - ") + c.shown;
    // The expected text loses its trailing spaces to match row_text; with an empty reply the
    // prompt itself ends in one.
    EXPECT_EQ(machine_.row_text(24), shown.substr(0, shown.find_last_not_of(' ') + 1)) << c.keys;
    // The prompt is 28 characters long, so the field begins at column 28.
    EXPECT_EQ(console_.get_cursor(), (CursorPosition{24, 28})) << c.keys;  // start of the field
  }
  // A scroll would have moved the text of row 24 up into this row.
  EXPECT_EQ(machine_.row_text(23), "");  // nothing ever scrolled
}

TEST_F(ScreensTest, ChangeSettingWritesThePromptWithItsValue) {
  console_.set_cursor(24, 0);
  console_.put_string(std::string(79, 'x'));
  machine_.type("9{Enter}");
  EXPECT_EQ(change_setting(console_, kFrequencyPrompt, 700), "9");
  EXPECT_EQ(machine_.row_text(24), "Frequency = 700.  Input new frequency - 9");
}

}  // namespace
}  // namespace grouptrainer
