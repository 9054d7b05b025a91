// Runs the real grouptrainer binary headless with a key script and reads its screen and sound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "pc/testing/tone_analysis.h"
#include "tests/support/process.h"

namespace {

using test_support::read_file;

// Only the exit code is kept; what the program did is judged from the files it was told to write.
int run(const std::string& command) {
  return test_support::run_command(command).exit_code;
}

// A row of blanks gives an empty string: find_last_not_of returns npos, and adding 1 wraps it to
// 0.
std::string trimmed(const std::string& row) {
  return row.substr(0, row.find_last_not_of(' ') + 1);
}

class GroupTrainerRun : public testing::Test {
 protected:
  test_support::ScratchDirectory dir_{"grouptrainer_run"};
};

TEST_F(GroupTrainerRun, PracticeThenAltXLeavesTheScreenAndTheTones) {
  const auto screen = dir_ / "screen.json";
  const auto events = dir_ / "events.jsonl";
  // The script answers the three prompts (13 wpm, characters at 18, 700), leaves the help page
  // with Enter, picks group 3 with F3 and starts practice with F10. Alt-X ends the run after 20
  // seconds.
  const int status = run(std::string(GROUPTRAINER_BINARY) +
                         " --keys '13{Enter}18{Enter}700{Enter}{Enter}{F3}{F10}{wait 20s}{Alt-X}'"
                         " --clock 09:30:15.00 --screen " +
                         screen.string() + " --events " + events.string());
  ASSERT_EQ(status, 0);

  const nlohmann::json json = nlohmann::json::parse(read_file(screen));
  const std::vector<std::string> text = json["text"];
  ASSERT_EQ(text.size(), 25u);
  // The "30" is group 3 with no earlier groups added, so only ",RCSO" may be sent.
  EXPECT_EQ(trimmed(text[24]),
            "w13 c18 30 1=.EJIQ 2=?TYAZ 3=,RCSO 4=58NDP 5=62XHF 6=49MGU 7=70KBL 8=-31VW");
  const std::string sent = trimmed(text[0]);
  // Two full groups and the space between them: 5 + 1 + 5.
  ASSERT_GE(sent.size(), 11u);
  for (std::size_t i = 0; i < sent.size(); ++i) {
    // Groups of five and a space repeat every six columns, so columns 5, 11, 17 and so on are
    // blank.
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
  // Guards the fixed indexes and back() below.
  ASSERT_GE(writes.size(), 5u);
  EXPECT_EQ(writes[0]["port"], 0x43);
  EXPECT_EQ(writes[0]["value"], 0xB6);
  EXPECT_EQ(writes[1]["value"], 0x6D);
  EXPECT_EQ(writes[2]["value"], 0x07);
  EXPECT_EQ(writes[3]["port"], 0x61);
  EXPECT_EQ(writes.back()["port"], 0x61);
  EXPECT_EQ(writes.back()["value"].get<int>() & 3, 0);  // the speaker ends off
  // Port writes fall on whole 10 ms counts. The time needs 64 bits, since 20 s is 20,000,000,000
  // ns.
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
  // Columns count from 0, so five letters leave the cursor at 5.
  EXPECT_EQ(json["cursor"]["column"], 5);
}

TEST_F(GroupTrainerRun, LearnModeIsHeardInTheWav) {
  const auto wav = dir_ / "sound.wav";
  ASSERT_EQ(
      run(std::string(GROUPTRAINER_BINARY) +
          " --keys '20{Enter}20{Enter}700{Enter}{Enter}paris{wait 1s}' --wav " + wav.string()),
      0);
  const std::string bytes = read_file(wav);
  // Samples start after 44 bytes of header; a shorter file would wrap the unsigned subtraction
  // below.
  ASSERT_GT(bytes.size(), 44u);
  std::vector<std::int16_t> samples((bytes.size() - 44) / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    // Low byte first. The unsigned casts stop a byte of 80h or more from spreading its sign: 18h,
    // FCh gives FC18h, which is -1000.
    samples[i] = static_cast<std::int16_t>(static_cast<unsigned char>(bytes[44 + 2 * i]) |
                                           static_cast<unsigned char>(bytes[45 + 2 * i]) << 8);
  }
  const int peak = pc::audio::peak(samples, 0, samples.size());
  ASSERT_GT(peak, 1000);
  const std::vector<pc::audio::ToneSpan> tones =
      pc::audio::find_tones(samples, peak / 4.0, 240);  // gaps of 5 ms and more
  // P .--.  A .-  R .-.  I ..  S ... at 60 ms a unit: 2880 samples at 48 kHz.
  const std::string sent = std::string(".--.") + ".-" + ".-." + ".." + "...";
  // 4 + 2 + 3 + 2 + 3 = 14 tones; equal sizes keep the indexes below in range.
  ASSERT_EQ(tones.size(), sent.size());
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const double expected = sent[i] == '-' ? 8640.0 : 2880.0;
    EXPECT_NEAR(tones[i].off - tones[i].on, expected, 60.0) << i;
  }
  // Inside a character one unit of silence; between the letters whatever the typing made.
  EXPECT_NEAR(tones[1].on - tones[0].off, 2880.0, 60.0);
  // The second tone is P's first dash; trimming 10 ms from each end leaves about 7680 samples,
  // some 100 cycles, clear of the edges.
  const double pitch =
      pc::audio::pitch_from_zero_crossings(samples, static_cast<std::size_t>(tones[1].on) + 480,
                                           static_cast<std::size_t>(tones[1].off) - 480);
  EXPECT_NEAR(pitch, 1193182.0 / 1901.0, 1.0);  // 700 asks for divider 1901
}

}  // namespace
