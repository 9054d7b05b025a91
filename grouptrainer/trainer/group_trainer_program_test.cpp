#include "grouptrainer/trainer/group_trainer_program.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "grouptrainer/testing/tone_trace.h"
#include "grouptrainer/trainer/design_timing.h"
#include "grouptrainer/trainer/standard_timing.h"
#include "pc/ports.h"
#include "pc/sim/testing/test_machine.h"

namespace grouptrainer {
namespace {

using pc::milliseconds;

// The simulated machine with two probes: one before every wait for a key, one whenever the
// program finds no key waiting (once a pass of the loop in practice mode).
class ProbeMachine : public pc::sim::TestMachine {
 public:
  std::function<void()> before_key_wait;
  std::function<void()> on_no_key;
  int no_key_count = 0;

  bool wait_key_until(pc::Nanoseconds deadline) override {
    if (before_key_wait) before_key_wait();
    return TestMachine::wait_key_until(deadline);
  }

 protected:
  void on_no_key_waiting() override {
    ++no_key_count;
    if (on_no_key) on_no_key();
    TestMachine::on_no_key_waiting();
  }
};

class ProgramTest : public testing::Test {
 protected:
  // Runs the program on a script; nullopt when the script was used up before it ended.
  std::optional<int> run(std::string_view script, TimingStyle style = TimingStyle::design) {
    machine_.type(script);
    GroupTrainerProgram program(machine_, style);
    try {
      return program.run();
    } catch (const pc::RunStopped& stopped) {
      EXPECT_EQ(stopped.reason(), pc::RunStopped::Reason::script_used_up);
      return std::nullopt;
    }
  }

  std::string status_line() const { return machine_.row_text(24); }
  pc::CursorState cursor() const { return machine_.video().cursor(); }
  std::vector<Tone> tones() const { return tones_of(machine_.port_log().events()); }

  ProbeMachine machine_;
};

constexpr const char* kGroupList =
    "1=.EJIQ 2=?TYAZ 3=,RCSO 4=58NDP 5=62XHF 6=49MGU 7=70KBL 8=-31VW";

std::string status(const std::string& values) {
  return values + " " + kGroupList;
}

// 20 wpm for both rates and 700 Hz (divider 1901, unit 6), past the help screen.
constexpr const char* kStart = "20{Enter}20{Enter}700{Enter}{Enter}";

TEST_F(ProgramTest, TheQuestionsStandOnTheirRows) {
  std::vector<std::string> rows;
  machine_.before_key_wait = [this, &rows] {
    if (rows.empty() && machine_.row_text(24).empty() && cursor().row == 10 &&
        cursor().column > 0) {
      for (int row = 0; row < 12; ++row) rows.push_back(machine_.row_text(row));
    }
  };
  run("13{Enter}18{Enter}");
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[2], "* * * * *   TAMBRIX   * * * * *");
  EXPECT_EQ(rows[4], "Input words per minute rate - 13");
  EXPECT_EQ(rows[7], "Input character rate (wpm) - 18");
  EXPECT_EQ(rows[10], "Input audio frequency -");
  for (const int row : {0, 1, 3, 5, 6, 8, 9, 11})
    EXPECT_EQ(rows[static_cast<std::size_t>(row)], "");
  EXPECT_EQ(cursor().row, 10);
  EXPECT_EQ(cursor().column, 24);
}

TEST_F(ProgramTest, TheHelpScreenStaysUntilEnterThenTheStatusLineAlone) {
  EXPECT_EQ(run("13{Enter}18{Enter}700{Enter}"), std::nullopt);
  EXPECT_EQ(machine_.row_text(5), "F1...............................   .  E  J  I  Q");
  EXPECT_EQ(machine_.row_text(12), "F8...............................   -  3  1  V  W");
  EXPECT_EQ(machine_.row_text(19), "Alt-X...........................Exit this program");
  EXPECT_EQ(machine_.row_text(24), "Press -ENTER- to continue...");
  for (const int row : {0, 4, 20, 23}) EXPECT_EQ(machine_.row_text(row), "");
}

TEST_F(ProgramTest, AfterTheHelpScreenTheScreenIsBlankButTheStatusLine) {
  EXPECT_EQ(run("13{Enter}18{Enter}700{Enter}xyz{Enter}"), std::nullopt);
  for (int row = 0; row < 24; ++row) EXPECT_EQ(machine_.row_text(row), "") << row;
  EXPECT_EQ(status_line(), status("w13 c18 10"));
  EXPECT_EQ(cursor().row, 0);
  EXPECT_EQ(cursor().column, 0);
}

TEST_F(ProgramTest, TheCharacterRateIsRaisedToTheWordsPerMinuteRate) {
  const struct {
    const char* replies;
    const char* values;
  } cases[] = {
      {"5{Enter}18{Enter}", "w5 c18 10"},       {"5{Enter}3{Enter}", "w5 c5 10"},
      {"5{Enter}{Enter}", "w5 c5 10"},    // no number: 0, raised
      {"5{Enter}-7{Enter}", "w5 c5 10"},  // below: raised
      {"120{Enter}120{Enter}", "w120 c120 10"}, {"1{Enter}1{Enter}", "w1 c1 10"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(std::string(c.replies) + "700{Enter}{Enter}"), std::nullopt);
    EXPECT_EQ(status_line(), status(c.values)) << c.replies;
  }
}

TEST_F(ProgramTest, ARateWithNoSoundMeaningAsksThatQuestionAgainInPlace) {
  std::vector<std::string> rows;
  machine_.before_key_wait = [this, &rows] {
    if (rows.empty() && cursor().row == 10 && cursor().column > 0) {
      for (int row = 0; row < 12; ++row) rows.push_back(machine_.row_text(row));
    }
  };
  EXPECT_EQ(run("0{Enter}{Enter}121{Enter}-3{Enter}13{Enter}500{Enter}121{Enter}18{Enter}"
                "700{Enter}{Enter}"),
            std::nullopt);
  EXPECT_EQ(status_line(), status("w13 c18 10"));
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[4], "Input words per minute rate - 13");
  EXPECT_EQ(rows[7], "Input character rate (wpm) - 18");
  EXPECT_EQ(rows[5], "");
  EXPECT_EQ(rows[8], "");
}

TEST_F(ProgramTest, LearnModeWritesAndSoundsTheAcceptedCharacters) {
  EXPECT_EQ(run(std::string(kStart) + "a"), std::nullopt);
  EXPECT_EQ(machine_.row_text(0), "A");
  const std::vector<Tone> sent = tones();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].length(), milliseconds(60));
  EXPECT_EQ(sent[1].length(), milliseconds(180));
  EXPECT_EQ(sent[1].start - sent[0].end, milliseconds(60));
  EXPECT_EQ(sent[0].divider, 1901u);
}

// A key's tone is written to be heard at once where it starts afresh (its first edge only:
// the rest follow on their deadlines); practice, and a key that follows straight on, keep to the
// grid.
TEST_F(ProgramTest, OnlyALearnModeKeysFreshToneIsWrittenToBeHeardAtOnce) {
  const struct {
    const char* keys;
    std::vector<bool> heard_now;  // of each speaker-on write
  } cases[] = {
      {"a{wait 1s}", {true, false}},
      {"a{wait 1s}e{wait 1s}", {true, false, true}},
      {"ae{wait 1s}", {true, false, false}},  // typed ahead: E follows A's gap straight on
      {"{F10}{wait 2s}", {false, false, false, false, false, false}},
  };
  for (const auto& c : cases) {
    ProbeMachine machine;
    machine.type(std::string(kStart) + c.keys);
    GroupTrainerProgram program(machine);
    EXPECT_THROW(program.run(), pc::RunStopped);
    std::vector<bool> heard_now;
    for (const pc::PortEvent& e : machine.port_log().events()) {
      if (e.port == pc::port::kSpeakerControl && (e.value & 3) == 3)
        heard_now.push_back(e.heard_now);
      else
        EXPECT_FALSE(e.heard_now) << c.keys;
    }
    heard_now.resize(std::min(heard_now.size(), c.heard_now.size()));
    EXPECT_EQ(heard_now, c.heard_now) << c.keys;
  }
}

TEST_F(ProgramTest, LearnModeAcceptsExactlyTheCharactersOfTheSet) {
  // Every code from space to DEL, as type-ahead.
  std::string keys;
  for (int code = 32; code < 127; ++code) {
    if (code == '{') {
      keys += "{{";
    } else {
      keys += static_cast<char>(code);
    }
  }
  EXPECT_EQ(run(std::string(kStart) + keys), std::nullopt);
  EXPECT_EQ(machine_.row_text(0),
            ",-.0123456789?ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ");
}

TEST_F(ProgramTest, KeysOutsideTheSetWriteAndSoundNothingButRedrawTheStatusLine) {
  // Row 24 is scribbled over before every wait; each key must put the status line back.
  std::vector<std::string> seen;
  bool started = false;
  machine_.before_key_wait = [this, &seen, &started] {
    if (machine_.row_text(24).starts_with("w20")) started = true;
    if (!started) return;
    seen.push_back(machine_.row_text(24));
    machine_.video().write_cell(24, 0, '#', 7);
  };
  machine_.port_log().clear();
  EXPECT_EQ(run(std::string(kStart) + "{wait 1s}/{wait 1s}!{wait 1s} {wait 1s}{Enter}{wait 1s}"
                                      "{Backspace}{wait 1s}{Alt-9}{wait 1s}"),
            std::nullopt);
  EXPECT_TRUE(tones().empty());
  for (int row = 0; row < 24; ++row) EXPECT_EQ(machine_.row_text(row), "") << row;
  // The first wait comes before any key; after each of the next five keys the line is whole.
  ASSERT_GE(seen.size(), 7u);
  for (std::size_t i = 1; i <= 5; ++i) EXPECT_EQ(seen[i], status("w20 c20 10")) << i;
  // Alt-9 gives a negative code: no key, so nothing is redrawn.
  EXPECT_EQ(seen[6].front(), '#');
}

TEST_F(ProgramTest, PracticeModeIgnoresALetterAndSendsNothingInThatPass) {
  EXPECT_EQ(run(std::string(kStart) + "{F10}{wait 10s}"), std::nullopt);
  const std::vector<pc::PortEvent> practice = machine_.port_log().events();
  const std::string text = machine_.row_text(0);

  ProbeMachine other;
  other.type(std::string(kStart) + "{F10}a{wait 10s}");
  GroupTrainerProgram program(other);
  EXPECT_THROW(program.run(), pc::RunStopped);
  EXPECT_EQ(other.port_log().events(), practice);  // same seed, same characters, same times
  EXPECT_EQ(other.video().snapshot().cells, machine_.video().snapshot().cells);
  EXPECT_FALSE(text.empty());
}

TEST_F(ProgramTest, F9AndF10TwiceLeaveTheFlagAsItWas) {
  EXPECT_EQ(run(std::string(kStart) + "{F9}{F9}{F10}{F10}{wait 5s}"), std::nullopt);
  EXPECT_TRUE(tones().empty());                    // still learn mode
  EXPECT_EQ(status_line(), status("w20 c20 10"));  // previous groups off again
}

TEST_F(ProgramTest, EveryFifthPracticeCharacterIsFollowedByOneSpace) {
  EXPECT_EQ(run(std::string(kStart) + "{F10}{wait 30s}"), std::nullopt);
  const std::string text = machine_.row_text(0) + machine_.row_text(1);
  ASSERT_GE(text.size(), 30u);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i % 6 == 5) {
      EXPECT_EQ(text[i], ' ') << i;
    } else {
      EXPECT_NE(std::string_view(".EJIQ").find(text[i]), std::string_view::npos) << i;
    }
  }
}

TEST_F(ProgramTest, AGroupBrokenByLearnModeIsCompletedAfterwards) {
  machine_.on_no_key = [this] {
    // The pass that finds no key sends a character; after the third, learn mode and back.
    if (machine_.no_key_count == 3) {
      machine_.type_key(pc::function_key(10));
      machine_.type_key(pc::function_key(10));
    }
  };
  EXPECT_EQ(run(std::string(kStart) + "{F10}{wait 15s}"), std::nullopt);
  const std::string text = machine_.row_text(0);
  ASSERT_GE(text.size(), 12u);
  EXPECT_EQ(text[5], ' ');
  EXPECT_EQ(text[11], ' ');
}

TEST_F(ProgramTest, PracticeDrawsFromTheChosenGroupOrFromAllUpToIt) {
  const struct {
    const char* keys;
    std::string_view allowed;
    std::size_t distinct;
  } cases[] = {
      {"{F3}{F10}{wait 60s}", ",RCSO", 5},
      {"{F3}{F9}{F10}{wait 120s}", ".EJIQ?TYAZ,RCSO", 15},
      {"{F8}{F10}{wait 60s}", "-31VW", 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(std::string(kStart) + c.keys), std::nullopt);
    std::set<char> seen;
    for (int row = 0; row < 24; ++row) {
      for (const char ch : machine_.row_text(row)) {
        if (ch != ' ') seen.insert(ch);
      }
    }
    for (const char ch : seen) EXPECT_NE(c.allowed.find(ch), std::string_view::npos) << ch;
    EXPECT_EQ(seen.size(), c.distinct) << c.keys;
  }
}

TEST_F(ProgramTest, FromRow24TheTextAreaScrollsAndTheStatusLineStays) {
  // 1920 E fill rows 0 to 23; the next character scrolls them.
  std::string keys;
  for (int i = 0; i < 1920; ++i) keys += "e{wait 200ms}";
  EXPECT_EQ(run(std::string(kStart) + keys + "a"), std::nullopt);
  EXPECT_EQ(machine_.row_text(0), std::string(80, 'E'));
  EXPECT_EQ(machine_.row_text(22), std::string(80, 'E'));
  EXPECT_EQ(machine_.row_text(23), "A");
  EXPECT_EQ(status_line(), status("w20 c20 10"));
  EXPECT_EQ(cursor().row, 23);
  EXPECT_EQ(cursor().column, 1);
}

TEST_F(ProgramTest, LongPracticeScrollsTheTextAreaOnlyAndKeepsTheGroups) {
  // 120 wpm at a silent 32 Hz: only the gaps take time.
  EXPECT_EQ(run("120{Enter}120{Enter}32{Enter}{Enter}{F10}{wait 600s}"), std::nullopt);
  EXPECT_GT(machine_.no_key_count, 24 * 80);
  EXPECT_EQ(status_line(), status("w120 c120 10"));
  // Rows 0 to 22 read as one stream of groups of five, each followed by a space.
  std::string stream;
  for (int row = 0; row < 23; ++row) {
    std::string text = machine_.row_text(row);
    text.resize(80, ' ');
    stream += text;
  }
  const std::size_t first_space = stream.find(' ');
  ASSERT_LT(first_space, 6u);
  for (std::size_t i = 0; i < stream.size(); ++i) {
    if (i % 6 == first_space) {
      ASSERT_EQ(stream[i], ' ') << i;
    } else {
      ASSERT_NE(std::string_view(".EJIQ").find(stream[i]), std::string_view::npos) << i;
    }
  }
}

TEST_F(ProgramTest, AltCTakesTheFieldWithItsEditing) {
  EXPECT_EQ(run(std::string(kStart) + "e{Alt-C}12{Backspace}5{Enter}e"), std::nullopt);
  EXPECT_EQ(status_line(), status("w20 c20 10"));  // 15 is below 20: raised
  EXPECT_EQ(machine_.row_text(0), "EE");           // the cursor came back to the text

  EXPECT_EQ(run("5{Enter}5{Enter}700{Enter}{Enter}{Alt-C}12{Backspace}5{Enter}"), std::nullopt);
  EXPECT_EQ(status_line(), status("w5 c15 10"));
}

TEST_F(ProgramTest, ARateReplyWithNoSoundMeaningKeepsTheSetting) {
  const struct {
    const char* keys;
    const char* values;
  } cases[] = {
      {"{Alt-C}{Enter}", "w13 c18 10"},
      {"{Alt-C}0{Enter}", "w13 c18 10"},
      {"{Alt-C}121{Enter}", "w13 c18 10"},
      {"{Alt-C}-5{Enter}", "w13 c18 10"},
      {"{Alt-W}{Enter}", "w13 c18 10"},
      {"{Alt-W}0{Enter}", "w13 c18 10"},
      {"{Alt-W}200{Enter}", "w13 c18 10"},
      {"{Alt-C}abc{Enter}", "w13 c18 10"},
      {"{Alt-C}120{Enter}", "w13 c120 10"},
      {"{Alt-W}20{Enter}", "w20 c20 10"},
      {"{Alt-C}7{Enter}", "w13 c13 10"},
      // Out of the 16 bits (whose low bits would give 5 and 120): the old value stays.
      {"{Alt-W}65541{Enter}", "w13 c18 10"},
      {"{Alt-C}65656{Enter}", "w13 c18 10"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(run(std::string("13{Enter}18{Enter}700{Enter}{Enter}") + c.keys), std::nullopt);
    EXPECT_EQ(status_line(), status(c.values)) << c.keys;
  }
}

// The gaps between the tones of practice: the element gap, the space between characters and
// the one after a group.
std::set<pc::Nanoseconds> practice_gaps(TimingStyle style, std::int16_t wpm_rate,
                                        std::int16_t char_rate) {
  if (style == TimingStyle::standard) {
    const StandardTiming t = compute_standard_timing(char_rate, wpm_rate);
    return {t.unit, t.character_space, t.word_space};
  }
  const pc::Nanoseconds unit = compute_unit(char_rate) * milliseconds(10);
  const Spacing spacing = compute_spacing(char_rate, wpm_rate);
  return {unit, spacing.char_gap * unit, (spacing.word_gap - 1) * unit};
}

// A new rate retimes what is sent after it, in either timing: Alt-W the spacing, Alt-C the
// elements too, and a words rate above the character rate both.
TEST_F(ProgramTest, TheRateKeysRetimeThePractice) {
  const struct {
    const char* keys;
    std::int16_t wpm_rate, char_rate;
  } cases[] = {
      {"20{Enter}20{Enter}700{Enter}{Enter}{Alt-W}10{Enter}", 10, 20},
      {"13{Enter}13{Enter}700{Enter}{Enter}{Alt-C}18{Enter}", 13, 18},
      {"20{Enter}20{Enter}700{Enter}{Enter}{Alt-W}25{Enter}", 25, 25},
  };
  for (const auto& c : cases) {
    for (const TimingStyle style : {TimingStyle::design, TimingStyle::standard}) {
      ProbeMachine machine;
      machine.type(std::string(c.keys) + "{F10}{wait 30s}");
      GroupTrainerProgram program(machine, style);
      EXPECT_THROW(program.run(), pc::RunStopped);
      const std::vector<Tone> sent = tones_of(machine.port_log().events());
      std::set<pc::Nanoseconds> gaps;
      for (std::size_t i = 1; i < sent.size(); ++i) gaps.insert(sent[i].start - sent[i - 1].end);
      EXPECT_EQ(gaps, practice_gaps(style, c.wpm_rate, c.char_rate))
          << c.keys << (style == TimingStyle::standard ? " standard" : " design");
    }
  }
}

TEST_F(ProgramTest, TheRowPromptShowsTheValueAndAtMostNineCharacters) {
  std::vector<std::pair<std::string, pc::CursorState>> seen;
  machine_.before_key_wait = [this, &seen] { seen.emplace_back(machine_.row_text(24), cursor()); };
  EXPECT_EQ(run(std::string(kStart) +
                "{Alt-W}{wait 1s}000000001234{wait 1s}{Backspace}{Backspace}{wait 1s}{Enter}"),
            std::nullopt);
  const std::string prompt = "Wpm rate = 20.  Input new rate - ";
  const auto shown = [&seen](const std::string& text) {
    return std::find_if(seen.begin(), seen.end(), [&](const auto& s) { return s.first == text; });
  };
  ASSERT_NE(shown(prompt.substr(0, prompt.size() - 1)), seen.end());  // the empty field
  const auto full = shown(prompt + "000000001");
  ASSERT_NE(full, seen.end());
  EXPECT_EQ(full->second.row, 24);
  EXPECT_EQ(full->second.column, 42);                // just after the ninth
  EXPECT_EQ(seen.back().first, prompt + "0000000");  // two erased, waiting for Enter
  for (const auto& s : seen) EXPECT_LE(s.first.size(), prompt.size() + 9) << s.first;
  EXPECT_EQ(status_line(), status("w20 c20 10"));  // 0 keeps the rate
}

TEST_F(ProgramTest, AltFSetsTheFrequencyOfTheTones) {
  EXPECT_EQ(run(std::string(kStart) + "{Alt-F}1000{Enter}e"), std::nullopt);
  ASSERT_EQ(tones().size(), 1u);
  EXPECT_EQ(tones()[0].divider, 1331u);
  // A reply out of the 16 bits keeps the frequency (its low bits would be 4464 Hz).
  EXPECT_EQ(run(std::string(kStart) + "{Alt-F}70000{Enter}e"), std::nullopt);
  EXPECT_EQ(tones().back().divider, 1901u);  // still 700 Hz
}

TEST_F(ProgramTest, ANumberOutOf16BitsAsksThatQuestionAgainInPlace) {
  std::vector<std::string> rows;
  machine_.before_key_wait = [this, &rows] {
    if (!machine_.row_text(24).empty()) return;  // the last look is before the help screen
    rows.clear();
    for (int row = 0; row < 12; ++row) rows.push_back(machine_.row_text(row));
  };
  EXPECT_EQ(run("65541{Enter}13{Enter}65656{Enter}18{Enter}70000{Enter}700{Enter}{Enter}e"),
            std::nullopt);
  EXPECT_EQ(status_line(), status("w13 c18 10"));
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[4], "Input words per minute rate - 13");
  EXPECT_EQ(rows[7], "Input character rate (wpm) - 18");
  EXPECT_EQ(rows[10], "Input audio frequency - 700");
  for (const int row : {5, 6, 8, 9, 11}) EXPECT_EQ(rows[static_cast<std::size_t>(row)], "") << row;
  ASSERT_EQ(tones().size(), 1u);
  EXPECT_EQ(tones()[0].divider, 1901u);
}

TEST_F(ProgramTest, AltHShowsTheHelpAndLeavesABlankScreenButTheStatusLine) {
  std::vector<std::string> help_rows;
  bool started = false;
  machine_.before_key_wait = [this, &help_rows, &started] {
    if (machine_.row_text(24).starts_with("w20")) started = true;
    if (started && machine_.row_text(24).starts_with("Press") && help_rows.empty()) {
      for (int row = 0; row < 25; ++row) help_rows.push_back(machine_.row_text(row));
    }
  };
  EXPECT_EQ(run(std::string(kStart) + "{wait 1s}eee{F3}{Alt-H}{wait 5s}xy{Enter}"), std::nullopt);
  ASSERT_EQ(help_rows.size(), 25u);
  EXPECT_EQ(help_rows[0], "");
  EXPECT_EQ(help_rows[5], "F1...............................   .  E  J  I  Q");
  EXPECT_EQ(help_rows[19], "Alt-X...........................Exit this program");
  for (int row = 0; row < 24; ++row) EXPECT_EQ(machine_.row_text(row), "") << row;
  EXPECT_EQ(status_line(), status("w20 c20 30"));
  EXPECT_EQ(cursor().row, 0);
  EXPECT_EQ(cursor().column, 0);
}

TEST_F(ProgramTest, AltXEndsWithTheScreenAsItWas) {
  EXPECT_EQ(run(std::string(kStart) + "{F4}{F9}eeeee{F10}{wait 3s}{Alt-X}"), 0);
  const std::string text = machine_.row_text(0);
  EXPECT_TRUE(text.starts_with("EEEEE")) << text;
  EXPECT_GT(text.size(), 5u);
  EXPECT_EQ(status_line(), status("w20 c20 41"));
  EXPECT_EQ(cursor().row, 0);
  EXPECT_EQ(cursor().column, static_cast<int>(text.size() + (text.size() % 6 == 5 ? 1 : 0)));
  // The last character and its gaps were finished: the speaker is off.
  EXPECT_EQ(machine_.in(0x61) & 3, 0);
}

TEST_F(ProgramTest, LearnModeSleepsWhileNoKeyComes) {
  machine_.set_time_limit(pc::seconds(2 * 3600));  // an hour's wait
  EXPECT_EQ(run(std::string(kStart) + "{wait 3600s}e"), std::nullopt);
  EXPECT_LE(machine_.no_key_count, 4);
  EXPECT_EQ(machine_.row_text(0), "E");
}

TEST_F(ProgramTest, PracticeKeepsItsPaceForAnHour) {
  machine_.set_time_limit(pc::seconds(2 * 3600));
  EXPECT_EQ(run("13{Enter}18{Enter}600{Enter}{Enter}{F8}{F9}{F10}{wait 3600s}"), std::nullopt);
  const std::vector<Tone> sent = tones();
  ASSERT_GT(sent.size(), 10000u);
  // Every edge lies on the 10 ms grid from the first tone on: nothing drifts.
  for (const Tone& tone : sent) {
    ASSERT_EQ((tone.start - sent[0].start) % milliseconds(10), 0);
    ASSERT_EQ((tone.end - sent[0].start) % milliseconds(10), 0);
  }
}

TEST_F(ProgramTest, CtrlBreakEndsTheProgram) {
  EXPECT_EQ(run(std::string(kStart) + "e{wait 1s}{Ctrl-Break}"), 1);
  EXPECT_EQ(machine_.row_text(0), "E^C");
}

TEST_F(ProgramTest, ACtrlCTypedDuringPracticeEndsTheProgramWhenTheNextCharacterIsWritten) {
  // Typed while a character sounds, it waits in the buffer until that character is written.
  EXPECT_EQ(run(std::string(kStart) + "{F10}{wait 1s}{Ctrl-C}{wait 1s}E"), 1);
  const std::string text = machine_.row_text(0);
  ASSERT_TRUE(text.ends_with("^C")) << text;
  EXPECT_GE(text.size(), 3u) << text;  // the characters of the first second first
  // Nothing sounds after the character during which it was typed.
  const std::vector<Tone> sent = tones();
  ASSERT_FALSE(sent.empty());
  EXPECT_LT(sent.back().start, pc::seconds(2));
}

TEST_F(ProgramTest, ACtrlCThatTheProgramsPollReadsFirstIsJustAKey) {
  // In learn mode the poll reads it first: a key, though not a character of the set.
  EXPECT_EQ(run(std::string(kStart) + "e{wait 1s}{Ctrl-C}{wait 1s}e"), std::nullopt);
  EXPECT_EQ(machine_.row_text(0), "EE");
}

TEST_F(ProgramTest, ACtrlBreakAtTheVeryStartIsNotLost) {
  // Typed before the program has installed its break routine, it ends the program at its first
  // output.
  EXPECT_EQ(run("{Ctrl-Break}12"), 1);
  EXPECT_EQ(machine_.row_text(0), "^C");
}

TEST_F(ProgramTest, CtrlBreakAsTheLastKeyEndsPracticeToo) {
  // Practice polls between characters: the break is seen, not taken for the script's end.
  EXPECT_EQ(run(std::string(kStart) + "{F10}{wait 2s}{Ctrl-Break}"), 1);
  EXPECT_NE(machine_.row_text(0).find("^C"), std::string::npos) << machine_.row_text(0);
}

TEST_F(ProgramTest, ControlCAtAQuestionEndsTheProgram) {
  EXPECT_EQ(run("1{Ctrl-C}"), 1);
  EXPECT_EQ(machine_.row_text(4), "Input words per minute rate - 1*Control C*");
}

// On request the standard timing: the same screens and the same characters, sent with the
// PARIS unit, the standard Farnsworth spaces (the longer one at every group break) and the
// pitch asked.
TEST_F(ProgramTest, TheStandardTimingKeepsTheScreensAndSpacesTheGroups) {
  const std::string script = "13{Enter}18{Enter}700{Enter}{Enter}{F10}{wait 40s}";
  EXPECT_EQ(run(script), std::nullopt);
  const std::string design_text = machine_.row_text(0) + machine_.row_text(1);
  const std::string design_status = status_line();

  ProbeMachine standard;
  standard.type(script);
  GroupTrainerProgram program(standard, TimingStyle::standard);
  EXPECT_THROW(program.run(), pc::RunStopped);
  const std::string text = standard.row_text(0) + standard.row_text(1);
  EXPECT_EQ(standard.row_text(24), design_status);
  ASSERT_GE(text.size(), 30u);
  EXPECT_EQ(design_text.substr(0, 30), text.substr(0, 30));  // the same draw, groups of five

  const StandardTiming t = compute_standard_timing(18, 13);
  const std::vector<Tone> sent = tones_of(standard.port_log().events());
  int characters = 1;
  for (std::size_t i = 0; i < sent.size(); ++i) {
    ASSERT_EQ(sent[i].divider, 1705u);
    ASSERT_TRUE(sent[i].length() == t.unit || sent[i].length() == 3 * t.unit) << i;
    if (i + 1 == sent.size()) break;
    const pc::Nanoseconds gap = sent[i + 1].start - sent[i].end;
    if (gap == t.unit) continue;
    ASSERT_EQ(gap, characters % 5 == 0 ? t.word_space : t.character_space) << characters;
    ++characters;
  }
  EXPECT_GE(characters, 30);
}

}  // namespace
}  // namespace grouptrainer
