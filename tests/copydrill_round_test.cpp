// Drills whole rounds with the real copydrill binary, headless, and reads the screen back.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/support/process.h"

namespace {

using test_support::read_file;
using test_support::shell_quoted;
using Result = test_support::CommandResult;

Result run(const std::string& command) {
  return test_support::run_command(command);
}

// Screen rows from 0, trailing blanks dropped.
std::string row(const nlohmann::json& screen, int n) {
  std::string text = screen["text"][static_cast<std::size_t>(n)];
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

class CopydrillRound : public testing::Test {
 protected:
  test_support::ScratchDirectory dir_{"copydrill_round"};

  // Runs copydrill with the clock at 12:00:30 and `keys`; returns the final screen.
  nlohmann::json drill(const std::string& keys, const std::string& more = "") {
    const auto screen = dir_ / "screen.json";
    const Result result = run(std::string(COPYDRILL_BINARY) + " --clock 12:00:30.00 --keys " +
                              shell_quoted(keys) + " --screen " + screen.string() + more);
    EXPECT_EQ(result.exit_code, 0) << result.output;
    return nlohmann::json::parse(read_file(screen));
  }
};

TEST_F(CopydrillRound, SkippedThenAnsweredRightTheSameCharactersCome) {
  // The title ends on the first key; skip four characters to learn them.
  const nlohmann::json skipped = drill("x20{Enter}4{Enter}{wait 1s}{F10}{F10}{F10}{F10}");
  EXPECT_EQ(row(skipped, 23), "GO ANOTHER ROUND?");
  EXPECT_EQ(row(skipped, 21).substr(34), "KEEP PRACTICING!");
  const std::string skips = row(skipped, 8);
  ASSERT_EQ(skips.size(), 39u + 4 * 8) << skips;
  std::string characters;
  for (int n = 0; n < 4; ++n) characters += skips.at(39u + 8u * static_cast<unsigned>(n) + 6u);
  EXPECT_EQ(characters.front(), '\'');  // seed 30 after the star field

  // The same clock draws the same characters: answered right, one second apart, with sound.
  std::string answers;
  for (const char c : characters) {
    answers += "{wait 1s}";
    answers += c == '{' ? std::string("{{") : std::string(1, c);
  }
  const auto wav = dir_ / "round.wav";
  const auto events = dir_ / "events.jsonl";
  const nlohmann::json answered = drill("x20{Enter}4{Enter}" + answers + "{wait 1s}",
                                        " --events " + events.string() + " --wav " + wav.string());
  EXPECT_EQ(row(answered, 8), characters);
  EXPECT_EQ(row(answered, 21).substr(34), "EXCELLENT!");
  EXPECT_NE(row(answered, 6).find("GOOD ANSWERS: 4"), std::string::npos) << row(answered, 6);
  EXPECT_NE(row(answered, 6).find("BAD ANSWERS: 0"), std::string::npos) << row(answered, 6);
  // Passes of 10 ms: 101 up to the first key at 1 s (the one that reads it included), then 100
  // for each later character.
  EXPECT_NE(row(answered, 3).find("OVERALL REACTION FACTOR: 100.25"), std::string::npos)
      << row(answered, 3);
  EXPECT_GT(std::filesystem::file_size(wav), 44u + 2 * 44100u);
  // Note 50 was loaded into the tone generator: divisor 1075, low byte 33h then high byte 4.
  EXPECT_NE(read_file(events).find("\"port\": 66, \"value\": 51}"), std::string::npos);

  // "N" at the question ends the program with an empty screen.
  const nlohmann::json ended = drill("x20{Enter}4{Enter}" + answers + "{wait 1s}N");
  for (int n = 0; n < 25; ++n) EXPECT_EQ(row(ended, n), "") << n;
  EXPECT_EQ(ended["mode"], 3);
}

TEST_F(CopydrillRound, TheTitlePromptOwnsItsCellsAndShowsTheCursorAsABlock) {
  // The first key ends the title; the speed prompt waits on the title's graphics screen.
  const nlohmann::json screen = drill("x");
  ASSERT_EQ(screen["mode"], 4);
  ASSERT_EQ(row(screen, 20), "SPEED IN WPM (5-25)?");
  const auto& pixels = screen["pixels"];
  auto pixel = [&](int x, int y) {
    return pixels[static_cast<std::size_t>(y)].get<std::string>()[static_cast<std::size_t>(x)];
  };
  // The prompt's 21 cells, the blank after "?" included, hold only its colour 3 on colour 0:
  // no star of the field shows through.
  for (int y = 160; y < 168; ++y) {
    for (int x = 0; x < 21 * 8; ++x) {
      EXPECT_TRUE(pixel(x, y) == '0' || pixel(x, y) == '3') << x << "," << y;
    }
  }
  // The cursor: column 21 of the row, a block of colour 3 over the cell (a dot left under it
  // shows through the inversion).
  EXPECT_EQ(screen["cursor"]["row"], 20);
  EXPECT_EQ(screen["cursor"]["column"], 21);
  int lit = 0;
  for (int y = 160; y < 168; ++y) {
    for (int x = 21 * 8; x < 22 * 8; ++x) lit += pixel(x, y) != '0' ? 1 : 0;
  }
  EXPECT_GE(lit, 60);
}

}  // namespace
