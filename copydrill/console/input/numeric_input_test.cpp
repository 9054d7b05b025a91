/*
 * Checks how one typed line becomes a number, then runs the whole prompt loop against a simulated
 * machine. The fixture wires screen, key reader and line editor to that machine. Its input() hands
 * over the keystrokes before it calls the prompt, so rejected lines and their replacements come
 * from one string. Tests then compare the returned value with the rows left on the screen and the
 * tones recorded.
 */
#include "copydrill/console/input/numeric_input.h"

#include <gtest/gtest.h>

#include "copydrill/console/input/key_reader.h"
#include "copydrill/testing/recording_tone_output.h"
#include "pc/sim/testing/test_machine.h"

namespace copydrill {
namespace {

TEST(ConvertInputLine, OneNumberBetweenBlanks) {
  using Result = LineNumber::Result;
  // 300 digits with no exponent overflow by length alone, since the largest real is about 3.4E38.
  const std::string nines(300, '9');
  const struct {
    const char* line;
    Result result;
    Real value;
  } cases[] = {
      {"20", Result::number, 20.0f},        {"", Result::number, 0.0f},
      {"   ", Result::number, 0.0f},        {" 12.5 ", Result::number, 12.5f},
      {"\t-7\t", Result::number, -7.0f},    {"1E3", Result::number, 1000.0f},
      {"3.4E38", Result::number, 3.4e38f},  {"1E-50", Result::number, 0.0f},
      {"abc", Result::extra_characters, 0}, {"5-25", Result::extra_characters, 0},
      {"1 2", Result::extra_characters, 0}, {"12a", Result::extra_characters, 0},
      {"1E39", Result::overflow, 0},        {"-1E39", Result::overflow, 0},
      {nines.c_str(), Result::overflow, 0},
  };
  // The value is compared only for accepted lines; the zeros in the other rows are fillers.
  for (const auto& c : cases) {
    const LineNumber number = convert_input_line(c.line);
    EXPECT_EQ(number.result, c.result) << c.line;
    if (c.result == Result::number) {
      EXPECT_EQ(number.value, c.value) << c.line;
    }
  }
}

class NumericInputTest : public testing::Test {
 protected:
  NumericInputTest() { screen_.start(); }

  Real input(const std::string& keys, const Text& prompt = "SPEED IN WPM (5-25)") {
    machine_.type(keys);
    return numeric_input_.input_value(prompt);
  }

  // Order matters: members are built in this order, and the later ones are constructed from the
  // earlier ones.
  pc::sim::TestMachine machine_;
  RecordingToneOutput tone_;
  BreakFlag break_flag_;
  Screen screen_{machine_.video(), tone_};
  FunctionKeys function_keys_;
  KeyReader keys_{machine_, break_flag_, function_keys_};
  LineEditor editor_{screen_, keys_, tone_};
  NumericInput numeric_input_{screen_, editor_};
};

TEST_F(NumericInputTest, ReturnsTheNumberTyped) {
  EXPECT_EQ(input("20{Enter}"), 20.0f);
  EXPECT_EQ(machine_.row_text(0), "SPEED IN WPM (5-25)? 20");
  // row_text counts rows from 0 but row() counts from 1, so row 2 here is the line just below the
  // prompt.
  EXPECT_EQ(screen_.row(), 2);
  EXPECT_EQ(screen_.column(), 1);
  EXPECT_FALSE(machine_.video().cursor().visible);

  EXPECT_EQ(input("{Enter}"), 0.0f);
  EXPECT_EQ(input(" 12.5 {Enter}", "N"), 12.5f);
  // One blank comes from "? " and the other was typed, so the echo keeps leading blanks although
  // the conversion skips them.
  EXPECT_EQ(machine_.row_text(2), "N?  12.5");
}

TEST_F(NumericInputTest, RedoFromStartUntilTheLineIsOneNumber) {
  // The rejected lines use 2, 2 and 3 rows and the accepted one uses 1, which leaves the cursor on
  // row 9.
  EXPECT_EQ(input("abc{Enter}5-25{Enter}1E39{Enter}7{Enter}"), 7.0f);
  EXPECT_EQ(machine_.row_text(0), "SPEED IN WPM (5-25)? abc");
  EXPECT_EQ(machine_.row_text(1), "?Redo from start");
  EXPECT_EQ(machine_.row_text(2), "SPEED IN WPM (5-25)? 5-25");
  EXPECT_EQ(machine_.row_text(3), "?Redo from start");
  EXPECT_EQ(machine_.row_text(4), "SPEED IN WPM (5-25)? 1E39");
  EXPECT_EQ(machine_.row_text(5), "Overflow");
  EXPECT_EQ(machine_.row_text(6), "?Redo from start");
  EXPECT_EQ(machine_.row_text(7), "SPEED IN WPM (5-25)? 7");
  EXPECT_EQ(screen_.row(), 9);
}

TEST_F(NumericInputTest, ALineOf300CharactersKeeps255) {
  std::string keys;
  for (int i = 0; i < 3; ++i) keys += std::string(100, '1') + "{wait 10ms}";
  EXPECT_EQ(input(keys + "{Enter}{wait 10ms}5{Enter}", "N"), 5.0f);
  // 300 typed less 255 kept leaves 45 refused characters, each sounding two tones.
  EXPECT_EQ(tone_.tones.size(), 90u);  // 45 two-tone warnings
  // "N? " takes 3 of the 80 columns, leaving 77 for digits.
  EXPECT_EQ(machine_.row_text(0), "N? " + std::string(77, '1'));
  EXPECT_EQ(machine_.row_text(3), std::string(18, '1'));  // 77 + 80 + 80 + 18 = 255
  EXPECT_EQ(machine_.row_text(4), "Overflow");
  EXPECT_EQ(machine_.row_text(5), "?Redo from start");
  EXPECT_EQ(machine_.row_text(6), "N? 5");
}

}  // namespace
}  // namespace copydrill
