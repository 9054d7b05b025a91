// Runs the real binaries headless, as a script or a later test would from outside.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "tests/support/process.h"

namespace {

using test_support::read_file;
using Result = test_support::CommandResult;

Result run(const std::string& command) {
  return test_support::run_command(command);
}

class HeadlessRun : public testing::TestWithParam<const char*> {
 protected:
  test_support::ScratchDirectory dir_{"headless_run"};
};

TEST_P(HeadlessRun, WritesTheScreenAndTheEvents) {
  const auto screen = dir_ / "s.json";
  const auto events = dir_ / "e.jsonl";
  const Result result =
      run(std::string(GetParam()) + " --keys '{wait 1s}' --clock 10:00:00.00 --screen " +
          screen.string() + " --events " + events.string());
  ASSERT_EQ(result.exit_code, 0) << result.output;

  const nlohmann::json json = nlohmann::json::parse(read_file(screen));
  EXPECT_TRUE(json["mode"].is_number_integer());
  const int columns = json["columns"];
  EXPECT_TRUE(columns == 40 || columns == 80);
  EXPECT_TRUE(json["cursor"]["visible"].is_boolean());
  ASSERT_EQ(json["text"].size(), 25u);
  ASSERT_EQ(json["attributes"].size(), 25u);
  for (const auto& row : json["attributes"]) EXPECT_EQ(row.get<std::string>().size(), 2u * columns);

  std::istringstream lines(read_file(events));
  std::string line;
  while (std::getline(lines, line)) {
    const nlohmann::json event = nlohmann::json::parse(line);
    EXPECT_TRUE(event["t_ns"].is_number_integer() && event["port"].is_number_integer() &&
                event["value"].is_number_integer())
        << line;
  }
}

TEST_P(HeadlessRun, WritesTheSoundAsWav) {
  const auto wav = dir_ / "w.wav";
  const Result result =
      run(std::string(GetParam()) + " --keys '{wait 1s}' --tone soft --wav " + wav.string());
  ASSERT_EQ(result.exit_code, 0) << result.output;
  const std::string bytes = read_file(wav);
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(bytes.substr(36, 4), "data");
  const auto data_size = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[40])) |
                         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[41])) << 8 |
                         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[42])) << 16 |
                         static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[43])) << 24;
  EXPECT_EQ(data_size, bytes.size() - 44);

  const Result bad = run(std::string(GetParam()) + " --keys x --wav /nonexistent-dir/w.wav");
  EXPECT_EQ(bad.exit_code, 2);
  EXPECT_NE(bad.output.find("cannot write"), std::string::npos) << bad.output;
}

TEST_P(HeadlessRun, BadCommandLinesAreRefusedClearly) {
  Result result = run(std::string(GetParam()) + " --keys 'ab{Entr}'");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.output.find("at position 2"), std::string::npos) << result.output;

  result = run(std::string(GetParam()) + " --loudness");
  EXPECT_EQ(result.exit_code, 2);
  EXPECT_NE(result.output.find("unknown option"), std::string::npos) << result.output;

  result = run(std::string(GetParam()) + " --help");
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_NE(result.output.find("--keys"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, HeadlessRun,
                         testing::Values(COPYDRILL_BINARY, GROUPTRAINER_BINARY),
                         [](const auto& param) {
                           return param.index == 0 ? "copydrill" : "grouptrainer";
                         });

}  // namespace
