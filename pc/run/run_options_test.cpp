/*
 * Checks parse_run_options through whole command lines: accepted ones are compared field by field,
 * refused ones must give an error with a message. An empty command line serves as the reference
 * for the defaults. The version text is checked as well.
 */
#include "pc/run/run_options.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(RunOptions, HeadlessOptionsInBothForms) {
  // The script's space stays inside one argument, and its braces are not interpreted at this
  // stage.
  const auto parsed = parse_run_options(
      {"--keys", "{wait 1s}", "--clock=12:34:56.78", "--screen", "s.json", "--events=e.jsonl"});
  ASSERT_TRUE(std::holds_alternative<RunOptions>(parsed));
  const auto& options = std::get<RunOptions>(parsed);
  EXPECT_EQ(options.keys, "{wait 1s}");
  // The extra parentheses keep the macro from taking the commas inside the braces as its own.
  EXPECT_EQ(options.clock, (TimeOfDay{12, 34, 56, 78}));
  EXPECT_EQ(options.screen_file, "s.json");
  EXPECT_EQ(options.events_file, "e.jsonl");

  const auto plain = std::get<RunOptions>(parse_run_options({}));
  EXPECT_FALSE(plain.keys);
  EXPECT_EQ(plain.clock, TimeOfDay{});
}

TEST(RunOptions, SoundOptionsGoWithHostAndHeadlessRuns) {
  // std::get throws if the command line was refused, which fails the test at this point.
  const auto host = std::get<RunOptions>(
      parse_run_options({"--wav", "out.wav", "--tone=soft", "--volume", "100"}));
  EXPECT_FALSE(host.keys);
  EXPECT_EQ(host.wav_file, "out.wav");
  EXPECT_EQ(host.sound.tone, audio::ToneShape::soft);
  EXPECT_EQ(host.sound.volume_percent, 100);

  const auto headless =
      std::get<RunOptions>(parse_run_options({"--keys", "x", "--wav=a.wav", "--volume=0"}));
  EXPECT_EQ(headless.wav_file, "a.wav");
  EXPECT_EQ(headless.sound.volume_percent, 0);

  const auto plain = std::get<RunOptions>(parse_run_options({}));
  EXPECT_FALSE(plain.wav_file);
  EXPECT_EQ(plain.sound.tone, audio::ToneShape::square);
  EXPECT_EQ(plain.sound.volume_percent, audio::kDefaultVolumePercent);
  // Pins the default level below half of full scale.
  EXPECT_LT(audio::kDefaultVolumePercent, 50);
}

TEST(RunOptions, HelpAndVersion) {
  EXPECT_TRUE(std::get<RunOptions>(parse_run_options({"--help"})).help);
  EXPECT_TRUE(std::get<RunOptions>(parse_run_options({"--version"})).version);
  // Has to change together with program_version.
  EXPECT_EQ(run_options_version("copydrill"), "copydrill 0.1.0\n");
}

TEST(RunOptions, MistakesAreRefusedWithAReason) {
  // --wav lacks a value altogether, while --volume= has an empty one: the first is refused by the
  // option loop, the second by parse_volume.
  const std::vector<std::vector<std::string>> bad = {{"--keys"},
                                                     {"--speed", "5"},
                                                     {"--keys", "x", "--clock", "25:00:00"},
                                                     {"--screen", "s.json"},
                                                     {"--tone", "sine"},
                                                     {"--volume", "101"},
                                                     {"--volume", "-1"},
                                                     {"--volume", "loud"},
                                                     {"--volume="},
                                                     {"--wav"},
                                                     {"x"}};
  for (const auto& args : bad) {
    const auto parsed = parse_run_options(args);
    ASSERT_TRUE(std::holds_alternative<RunOptionsError>(parsed)) << args[0];
    EXPECT_FALSE(std::get<RunOptionsError>(parsed).message.empty());
  }
}

}  // namespace
}  // namespace pc
