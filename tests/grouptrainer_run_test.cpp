// Runs the real grouptrainer binary headless with a key script and reads its screen and sound.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

int run(const std::string& command) {
  const int status = std::system((command + " >/dev/null 2>&1").c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string trimmed(const std::string& row) {
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

class GroupTrainerRun : public testing::Test {
 protected:
  std::filesystem::path dir_ = std::filesystem::temp_directory_path() /
                               ("grouptrainer_run_" + std::to_string(::getpid()) + "_" +
                                testing::UnitTest::GetInstance()->current_test_info()->name());
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
};

TEST_F(GroupTrainerRun, PracticeThenAltXLeavesTheScreenAndTheTones) {
  const auto screen = dir_ / "screen.json";
  const auto events = dir_ / "events.jsonl";
  const int status = run(std::string(GROUPTRAINER_BINARY) +
                         " --keys '13{Enter}18{Enter}700{Enter}{Enter}{F3}{F10}{wait 20s}{Alt-X}'"
                         " --clock 09:30:15.00 --screen " +
                         screen.string() + " --events " + events.string());
  ASSERT_EQ(status, 0);

  const nlohmann::json json = nlohmann::json::parse(read_file(screen));
  const std::vector<std::string> text = json["text"];
  ASSERT_EQ(text.size(), 25u);
  EXPECT_EQ(trimmed(text[24]),
            "w13 c18 30 1=.EJIQ 2=?TYAZ 3=,RCSO 4=58NDP 5=62XHF 6=49MGU 7=70KBL 8=-31VW");
  const std::string sent = trimmed(text[0]);
  ASSERT_GE(sent.size(), 11u);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    if (i % 6 == 5) {
      EXPECT_EQ(sent[i], ' ') << sent;
    } else {
      EXPECT_NE(std::string(",RCSO").find(sent[i]), std::string::npos) << sent;
    }
  }
  EXPECT_EQ(json["cursor"]["row"], 0);

  // 700 asks for divider 1901: 6Dh then 07h to port 42h before the speaker goes on.
  std::istringstream lines(read_file(events));
  std::string line;
  std::vector<nlohmann::json> writes;
  while (std::getline(lines, line)) writes.push_back(nlohmann::json::parse(line));
  ASSERT_GE(writes.size(), 5u);
  EXPECT_EQ(writes[0]["port"], 0x43);
  EXPECT_EQ(writes[0]["value"], 0xB6);
  EXPECT_EQ(writes[1]["value"], 0x6D);
  EXPECT_EQ(writes[2]["value"], 0x07);
  EXPECT_EQ(writes[3]["port"], 0x61);
  EXPECT_EQ(writes.back()["port"], 0x61);
  EXPECT_EQ(writes.back()["value"].get<int>() & 3, 0);  // the speaker ends off
  for (const auto& write : writes) EXPECT_EQ(write["t_ns"].get<long long>() % 10'000'000, 0);
}

TEST_F(GroupTrainerRun, AScriptUsedUpInLearnModeEndsTheRun) {
  const auto screen = dir_ / "screen.json";
  const int status =
      run(std::string(GROUPTRAINER_BINARY) +
          " --keys '20{Enter}20{Enter}700{Enter}{Enter}paris' --screen " + screen.string());
  ASSERT_EQ(status, 0);
  const nlohmann::json json = nlohmann::json::parse(read_file(screen));
  EXPECT_EQ(trimmed(json["text"][0]), "PARIS");
  EXPECT_EQ(json["cursor"]["column"], 5);
}

}  // namespace
