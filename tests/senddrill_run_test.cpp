// Runs the real senddrill binary headless: a PARIS keyed on the straight key and on the
// paddles is sounded at its keys' own times, read, and timed on the screen it leaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pc/testing/tone_analysis.h"
#include "senddrill/testing/speaker_marks.h"
#include "senddrill/testing/synthetic_fist.h"
#include "tests/support/independent_decoder.h"
#include "tests/support/process.h"
#include "tests/support/wav_reader.h"

namespace {

using senddrill::Mark;
using senddrill::Nanoseconds;

struct Keying {
  const char* name;
  const char* key_answer;  // 1 straight, 2 paddles mode A, 3 mode B
  bool paddles;
  const char* options = "";  // the keys keyed with, where not the default ones
  pc::ScanKey straight = pc::place::kSpace;
  pc::ScanKey dot = pc::place::kLeftCtrl;
  pc::ScanKey dash = pc::place::kRightCtrl;
};

class SendDrillRun : public testing::TestWithParam<Keying> {
 protected:
  test_support::ScratchDirectory dir_{"senddrill_run"};
};

TEST_P(SendDrillRun, APARISSentIsSoundedAtItsKeysTimesAndRead) {
  const Keying k = GetParam();
  // Free sending at 20 wpm, 700 Hz; the word keyed from 2 s in, then time for it to be read.
  const std::string answers = std::string("20{Enter}700{Enter}") + k.key_answer + "{Enter}3{Enter}";
  const std::vector<Mark> marks =
      senddrill::key_line({20, 3, 0, 1, 3, 7, 0, 1}, "PARIS", pc::seconds(2), 0);
  const std::vector<pc::KeyChange> changes =
      k.paddles ? senddrill::paddle_changes(marks, 20, k.dot, k.dash)
                : senddrill::straight_key_changes(marks, k.straight);
  const std::string keys = answers + senddrill::key_script_of(changes, 0) + "{wait 5s}";
  const auto screen = dir_ / "screen.json";
  const auto events = dir_ / "events.jsonl";
  const auto wav = dir_ / "sound.wav";
  ASSERT_EQ(test_support::run_command(std::string(SENDDRILL_BINARY) + " --clock 10:00:00.00" +
                                      k.options + " --keys " + test_support::shell_quoted(keys) +
                                      " --screen " + screen.string() + " --events " +
                                      events.string() + " --wav " + wav.string())
                .exit_code,
            0);
  const nlohmann::json shown = nlohmann::json::parse(test_support::read_file(screen));
  const std::vector<std::string> text = shown["text"];
  EXPECT_EQ(text[4].substr(0, 11), "READ  PARIS");
  EXPECT_EQ(text[7].substr(0, 6), "P .--.");
  EXPECT_EQ(text[15].substr(0, 5), "S ...");

  // Every mark sounded from its key's own instant to the next (the keyer's at their grid).
  EXPECT_EQ(senddrill::speaker_marks(test_support::read_file(events)), marks);
  // And so in the sound: each tone crosses half its level within a sample of its stamps.
  const auto sound = proof::read_wav(wav.string());
  ASSERT_TRUE(sound);
  const std::vector<pc::audio::ToneSpan> tones = pc::audio::find_tones(
      sound->samples, pc::audio::peak(sound->samples, 0, sound->samples.size()) / 2.0, 240);
  ASSERT_EQ(tones.size(), marks.size());
  const double per_ns = sound->sample_rate / 1e9;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    EXPECT_NEAR(tones[i].on, static_cast<double>(marks[i].start) * per_ns, 1.0) << i;
    EXPECT_NEAR(tones[i].off, static_cast<double>(marks[i].end) * per_ns, 1.0) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(StraightAndPaddles, SendDrillRun,
                         testing::Values(Keying{"straight", "1", false},
                                         Keying{"mode_a", "2", true}, Keying{"mode_b", "3", true},
                                         Keying{"straight_key_k", "1", false, " --straight-key k",
                                                *pc::key_place_named("k")},
                                         Keying{"paddles_on_the_alts", "3", true,
                                                " --paddles LAlt,RAlt", pc::place::kSpace,
                                                pc::place::kLeftAlt, pc::place::kRightAlt}),
                         [](const testing::TestParamInfo<Keying>& param_info) {
                           return std::string(param_info.param.name);
                         });

// Cross-checked by an ear that knows nothing of this code: the learner's keying as the drill
// sounds it, a word keyed with a little jitter at 15 to 30 wpm, is heard by multimon-ng as the
// drill read it.
TEST(SendDrillSound, AnIndependentDecoderHearsWhatTheDrillRead) {
  if (!proof::independent_decoder_available()) GTEST_SKIP() << "multimon-ng or sox is missing";
  test_support::ScratchDirectory dir("senddrill_heard");
  const std::string word = "QUICKBROWN";
  for (const int wpm : {15, 20, 25, 30}) {
    const std::vector<Mark> marks = senddrill::key_line(
        {static_cast<double>(wpm), 3, 0.05, 1, 3, 7, 0, static_cast<std::uint32_t>(wpm)}, word,
        pc::seconds(2), 0);
    const std::string keys = std::to_string(wpm) + "{Enter}700{Enter}1{Enter}3{Enter}" +
                             senddrill::key_script_of(senddrill::straight_key_changes(marks), 0) +
                             "{wait 5s}";
    const auto screen = dir / "screen.json";
    const auto wav = dir / "sound.wav";
    ASSERT_EQ(test_support::run_command(std::string(SENDDRILL_BINARY) + " --keys " +
                                        test_support::shell_quoted(keys) + " --screen " +
                                        screen.string() + " --wav " + wav.string())
                  .exit_code,
              0);
    const nlohmann::json shown = nlohmann::json::parse(test_support::read_file(screen));
    EXPECT_EQ(shown["text"][4].get<std::string>().substr(0, 6 + word.size()), "READ  " + word)
        << wpm << " wpm";
    EXPECT_EQ(proof::decode_independently(wav.string(), 1200 / wpm), word) << wpm << " wpm";
  }
}

// What was sent goes into the history the run keeps (a real SQLite file), where the report
// finds it and the weakest characters to send come from: after a PARIS sent freely, those five;
// with no history, group 1 until some show.
TEST(SendDrillHistory, TheWeakestCharactersComeFromTheHistoryKept) {
  test_support::ScratchDirectory dir("senddrill_history");
  const auto history = dir / "history.sqlite3";
  const std::vector<Mark> marks =
      senddrill::key_line({20, 2.5, 0, 1, 3, 7, 0, 1}, "PARIS", pc::seconds(2), 0);
  const std::string sent = "20{Enter}700{Enter}1{Enter}3{Enter}" +
                           senddrill::key_script_of(senddrill::straight_key_changes(marks), 0) +
                           "{wait 5s}";
  ASSERT_EQ(
      test_support::run_command(std::string(SENDDRILL_BINARY) + " --history " + history.string() +
                                " --keys " + test_support::shell_quoted(sent))
          .exit_code,
      0);
  // The report of it, as the history's report of sending gives it.
  const test_support::CommandResult report = test_support::run_command(
      std::string(SENDDRILL_BINARY) + " --report --history " + history.string());
  EXPECT_EQ(report.exit_code, 0);
  EXPECT_TRUE(report.output.starts_with("senddrill: 1 session, 1 round, 5 characters sent"))
      << report.output;
  const std::string weakest = "20{Enter}700{Enter}1{Enter}2{Enter}{wait 1s}";
  struct Case {
    bool with_history;
    std::string note;
  };
  const Case cases[] = {
      {true, "Your weakest characters, from your history: "},
      {false, "Nothing sent yet: group 1 until your weakest show."},
  };
  for (const Case& c : cases) {
    const auto screen = dir / "screen.json";
    ASSERT_EQ(test_support::run_command(
                  std::string(SENDDRILL_BINARY) +
                  (c.with_history ? " --history " + history.string() : std::string()) + " --keys " +
                  test_support::shell_quoted(weakest) + " --screen " + screen.string())
                  .exit_code,
              0);
    const nlohmann::json shown = nlohmann::json::parse(test_support::read_file(screen));
    std::string note = shown["text"][1];
    note.erase(note.find_last_not_of(' ') + 1);
    ASSERT_TRUE(note.starts_with(c.note)) << note;
    if (c.with_history) {
      std::string characters = note.substr(c.note.size());
      std::sort(characters.begin(), characters.end());
      EXPECT_EQ(characters, "AIPRS") << note;
    }
  }
}

}  // namespace
