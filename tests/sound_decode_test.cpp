// The real binaries' sound, heard by an independent Morse decoder (multimon-ng) and measured
// from its edges, against what their screens show was sent. Skipped where the decoder or sox
// is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/support/independent_decoder.h"
#include "tests/support/morse_timing.h"
#include "tests/support/process.h"
#include "tests/support/wav_reader.h"

namespace {

class SoundDecode : public testing::Test {
 protected:
  void SetUp() override {
    if (!proof::independent_decoder_available()) {
      GTEST_SKIP() << "multimon-ng or sox is missing";
    }
  }

  // Runs grouptrainer headless; the text area's characters in order, blanks dropped.
  std::string run_grouptrainer(const std::string& keys) {
    EXPECT_EQ(run_headless(GROUPTRAINER_BINARY, keys), 0);
    const nlohmann::json screen = nlohmann::json::parse(test_support::read_file(screen_file()));
    std::string text;
    for (int row = 0; row < 24; ++row)
      text += screen["text"][static_cast<std::size_t>(row)].get<std::string>();
    std::string blanks_dropped;
    for (const char c : text) {
      if (c != ' ') blanks_dropped += c;
    }
    return blanks_dropped;
  }

  std::string decode(int dot_ms) { return proof::decode_independently(wav().string(), dot_ms); }

  // Runs a binary headless on `keys`, capturing its sound and its last screen; the exit code.
  int run_headless(const std::string& binary, const std::string& keys) const {
    return test_support::run_command(binary + " --keys " + test_support::shell_quoted(keys) +
                                     " --wav " + wav().string() + " --screen " +
                                     screen_file().string())
        .exit_code;
  }

  std::filesystem::path wav() const { return scratch_ / "sound.wav"; }
  std::filesystem::path screen_file() const { return scratch_ / "screen.json"; }

  test_support::ScratchDirectory scratch_{"sound_decode"};
};

struct PracticeCase {
  int wpm;
  int char_rate;
  const char* name;
};

class PracticeDecode : public SoundDecode, public testing::WithParamInterface<PracticeCase> {};

TEST_P(PracticeDecode, EveryCharacterSentDecodesToItselfOnTime) {
  const auto [wpm, char_rate, name] = GetParam();
  const std::string shown =
      run_grouptrainer(std::to_string(wpm) + "{Enter}" + std::to_string(char_rate) +
                       "{Enter}700{Enter}{Enter}{F8}{F9}{wait 1s}{F10}{wait 60s}{Alt-X}");
  ASSERT_GE(shown.size(), 20u);
  const int unit = 6000 / (50 * char_rate);
  EXPECT_EQ(decode(unit * 10), proof::as_decoded(shown));

  // The edges keep to the ideal lengths within a sample, with no drift over the minute.
  const auto sound = proof::read_wav(wav().string());
  ASSERT_TRUE(sound.has_value());
  const int word_gap = (350 * char_rate - 217 * wpm) / (19 * wpm);
  const int char_gap = 3 * word_gap / 7;
  const double dot = unit * 480.0;
  const auto report = proof::measure_keying(proof::keyed_tones(sound->samples),
                                            {dot, char_gap * dot, (word_gap - 1) * dot});
  // What the edges spell, in the groups of five the screen shows.
  std::string grouped;
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (i > 0 && i % 5 == 0) grouped += ' ';
    grouped += shown[i] == '-' ? '=' : shown[i];
  }
  EXPECT_EQ(proof::text_of_patterns(report.patterns), grouped);
  EXPECT_LT(report.elements.max, 1.0);
  EXPECT_LT(report.pauses.max, 1.0);
  EXPECT_LT(report.max_drift, 1.0);
}

INSTANTIATE_TEST_SUITE_P(Speeds, PracticeDecode,
                         testing::Values(PracticeCase{5, 18, "w5c18"},
                                         PracticeCase{13, 18, "w13c18"},
                                         PracticeCase{20, 20, "w20c20"},
                                         PracticeCase{30, 30, "w30c30"}),
                         [](const auto& speed) { return speed.param.name; });

// With --timing standard a decoder that keeps its own timing hears every group break, and the
// tone at the pitch asked; the screen is the design's.
TEST_F(SoundDecode, StandardTimingLetsADecoderHearEveryGroupBreak) {
  const std::string keys =
      "20{Enter}20{Enter}700{Enter}{Enter}{F8}{F9}{wait 1s}{F10}{wait 120s}{Alt-X}";
  ASSERT_EQ(
      test_support::run_command(std::string(GROUPTRAINER_BINARY) + " --timing standard --keys " +
                                test_support::shell_quoted(keys) + " --wav " + wav().string() +
                                " --screen " + screen_file().string())
          .exit_code,
      0);
  const nlohmann::json screen = nlohmann::json::parse(test_support::read_file(screen_file()));
  std::string groups;
  for (int row = 0; row < 24; ++row) {
    for (const char c : screen["text"][static_cast<std::size_t>(row)].get<std::string>()) {
      if (c != ' ') {
        groups += c == '-' ? '=' : c;
      } else if (!groups.empty() && groups.back() != ' ') {
        groups += ' ';
      }
    }
  }
  while (!groups.empty() && groups.back() == ' ') groups.pop_back();
  ASSERT_GE(std::count(groups.begin(), groups.end(), ' '), 20);
  EXPECT_EQ(proof::decode_words_independently(wav().string(), 60), groups);

  const auto sound = proof::read_wav(wav().string());
  ASSERT_TRUE(sound.has_value());
  const auto tones = proof::keyed_tones(sound->samples);
  ASSERT_FALSE(tones.empty());
  const auto& dash =
      *std::max_element(tones.begin(), tones.end(),
                        [](const auto& a, const auto& b) { return a.off - a.on < b.off - b.on; });
  EXPECT_NEAR(
      pc::audio::pitch_from_zero_crossings(sound->samples, static_cast<std::size_t>(dash.on) + 100,
                                           static_cast<std::size_t>(dash.off) - 100),
      700.0, 1.0);
}

TEST_F(SoundDecode, LearnModeKeysEveryCharacterOfTheSetAsItself) {
  const std::string set = ".EJIQ?TYAZ,RCSO58NDP62XHF49MGU70KBL-31VW";
  std::string keys = "20{Enter}20{Enter}700{Enter}{Enter}";
  for (const char c : set) {
    keys += c;
    keys += "{wait 2s}";  // longer than the longest character
  }
  EXPECT_EQ(run_grouptrainer(keys), set);
  EXPECT_EQ(decode(60), proof::as_decoded(set));
}

// copydrill: a round of skipped characters at each speed. The skip texts on the screen say
// what was drawn; the sound must decode to the same, "!" as the pattern it is sent with, the
// comma's.
class DrillDecode : public SoundDecode, public testing::WithParamInterface<int> {};

TEST_P(DrillDecode, EveryDrawnCharacterDecodesToItself) {
  const int wpm = GetParam();
  constexpr int kCharacters = 45;
  const int tempo = 9 * wpm;
  // The longest character, six elements of which four dashes, lasts 120 dots.
  const double dot_seconds = 240.0 / (21.0 * tempo);
  const int wait_ms = static_cast<int>(dot_seconds * 1000 * 30) + 500;
  std::string keys =
      " {wait 1s}" + std::to_string(wpm) + "{Enter}" + std::to_string(kCharacters) + "{Enter}";
  for (int i = 0; i < kCharacters; ++i) {
    keys += "{wait ";
    keys += std::to_string(wait_ms);
    keys += "ms}{F10}";
  }
  keys += "{wait 1s}";
  ASSERT_EQ(run_headless(COPYDRILL_BINARY, keys), 0);
  const nlohmann::json screen = nlohmann::json::parse(test_support::read_file(screen_file()));
  std::string skips;
  for (int row = 8; row <= 22; ++row)
    skips += screen["text"][static_cast<std::size_t>(row)].get<std::string>().substr(39);
  std::string drawn;
  for (std::size_t at = skips.find("(SKIP "); at != std::string::npos;
       at = skips.find("(SKIP ", at + 1)) {
    drawn += skips[at + 6];
  }
  ASSERT_EQ(drawn.size(), static_cast<std::size_t>(kCharacters)) << skips;
  std::string heard = drawn;
  for (char& c : heard) {
    if (c == '!') c = ',';
  }
  EXPECT_EQ(decode(static_cast<int>(dot_seconds * 1000)), heard);

  // The edges: dots, dashes and the silence after each within a sample of the tone player's
  // whole fast ticks (a length of n at tempo T lasts floor(22200h / (T * n)) ticks).
  const auto sound = proof::read_wav(wav().string());
  ASSERT_TRUE(sound.has_value());
  const double tick = 2048.0 / 1193180.0 * 48000.0;
  const double dot = (0x22200 / (tempo * 21)) * tick;
  const double dash = (0x22200 / (tempo * 7)) * tick;
  const auto tones = proof::keyed_tones(sound->samples);
  ASSERT_FALSE(tones.empty());
  double worst = 0.0;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const double length = tones[i].off - tones[i].on;
    worst = std::max(worst, std::abs(length - (length > 2 * dot ? dash : dot)));
    if (i + 1 < tones.size() && tones[i + 1].on - tones[i].off < 2 * dot) {
      worst = std::max(worst, std::abs(tones[i + 1].on - tones[i].off - dot));
    }
  }
  EXPECT_LT(worst, 1.0);
  EXPECT_EQ(proof::characters_heard(sound->samples, dot, 4 * dot), heard);
}

INSTANTIATE_TEST_SUITE_P(Speeds, DrillDecode, testing::Values(5, 13, 20, 25));

}  // namespace
