// The group trainer's own practice, its speaker's port writes (the --events of a headless run)
// turned into the marks of a key pressed and let go, read back by the sending drill's decoder:
// every character the trainer wrote on its screen, and its groups, at every speed and in both
// of its timings.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "senddrill/keying/fist_decoder.h"
#include "senddrill/testing/speaker_marks.h"
#include "tests/support/process.h"

namespace {

using senddrill::Mark;
using senddrill::Nanoseconds;

struct Practice {
  int wpm;
  int char_rate;
  const char* timing;
};

class PracticeKeyed : public testing::TestWithParam<Practice> {
 protected:
  test_support::ScratchDirectory scratch_{"practice_keyed"};
};

TEST_P(PracticeKeyed, EveryCharacterAndGroupTheTrainerSentIsRead) {
  const Practice p = GetParam();
  const auto events = scratch_ / "events.jsonl";
  const auto screen = scratch_ / "screen.json";
  const std::string keys = std::to_string(p.wpm) + "{Enter}" + std::to_string(p.char_rate) +
                           "{Enter}700{Enter}{Enter}{F8}{F9}{F10}{wait 60s}{Alt-X}";
  ASSERT_EQ(test_support::run_command(std::string(GROUPTRAINER_BINARY) + " --timing " + p.timing +
                                      " --keys " + test_support::shell_quoted(keys) + " --events " +
                                      events.string() + " --screen " + screen.string())
                .exit_code,
            0);
  const nlohmann::json shown = nlohmann::json::parse(test_support::read_file(screen));
  std::string sent;
  for (int row = 0; row < 24; ++row) sent += shown["text"][static_cast<std::size_t>(row)];
  while (!sent.empty() && sent.back() == ' ') sent.pop_back();

  senddrill::FistDecoder decoder(senddrill::FistTiming::standard(p.char_rate));
  const std::vector<Mark> marks = senddrill::speaker_marks(test_support::read_file(events));
  ASSERT_GT(marks.size(), 20u);
  for (const Mark& m : marks) decoder.add(m);
  std::string read = decoder.finish_line().text();
  // The trainer writes each character once it has sounded: the last one sounded may not be on
  // the screen yet when Alt-X ends the practice.
  if (read.size() == sent.size() + 1) read.pop_back();
  EXPECT_EQ(read, sent);
}

INSTANTIATE_TEST_SUITE_P(AtEverySpeed, PracticeKeyed,
                         testing::Values(Practice{13, 18, "design"}, Practice{20, 20, "design"},
                                         Practice{5, 18, "design"}, Practice{10, 25, "design"},
                                         Practice{5, 5, "design"}, Practice{30, 30, "design"},
                                         Practice{40, 40, "design"}, Practice{13, 18, "standard"},
                                         Practice{20, 20, "standard"}, Practice{5, 18, "standard"},
                                         Practice{15, 30, "standard"},
                                         Practice{40, 40, "standard"}),
                         [](const testing::TestParamInfo<Practice>& param_info) {
                           return std::string(param_info.param.timing) + "_" +
                                  std::to_string(param_info.param.wpm) + "_" +
                                  std::to_string(param_info.param.char_rate);
                         });

}  // namespace
