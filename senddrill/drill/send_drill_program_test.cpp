#include "senddrill/drill/send_drill_program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/port_event.h"
#include "pc/ports.h"
#include "pc/sim/testing/test_machine.h"
#include "senddrill/drill/round_summary.h"
#include "senddrill/testing/synthetic_fist.h"

namespace senddrill {
namespace {

using pc::milliseconds;

// A learner at the simulated machine: answers the start-up questions, then keys each line the
// program shows as `fist` sends it (the space bar, or the paddles tapped on the keyer's grid),
// one line after another, and says no to another round.
class Learner {
 public:
  Learner(pc::sim::TestMachine& machine, const std::string& answers, const Fist& fist, KeyKind key,
          bool mistaken)
      : machine_(machine), answers_(answers), fist_(fist), key_(key), mistaken_(mistaken) {}

  void start() {
    machine_.type(answers_);
    machine_.open_script([this] { next(); });
  }
  const std::vector<std::string>& targets() const { return targets_; }
  // Each line's first row of its timing strip, and its read row's first colour, as shown
  // while the next line waited.
  const std::vector<std::string>& strips() const { return strips_; }
  const std::vector<std::uint8_t>& read_colours() const { return read_colours_; }

 private:
  void next() {
    if (machine_.row_text(22).find("GO ANOTHER ROUND?") != std::string::npos) {
      machine_.type_key(pc::printable_key('N'));
      machine_.close_script();
      return;
    }
    const std::string line_label = machine_.text_at(3, 66, 12);
    if (line_label.starts_with("line") && line_label != keyed_label_) {
      if (!keyed_label_.empty()) {
        strips_.push_back(machine_.row_text(7));
        read_colours_.push_back(machine_.attribute_at(4, 6));
      }
      keyed_label_ = line_label;
      std::string target = machine_.text_at(3, 6, 40);
      target.erase(target.find_last_not_of(' ') + 1);
      if (target == "(free sending)") target = free_text_;
      targets_.push_back(target);
      // A mistaken learner sends the first character of each line wrong.
      std::string sent = target;
      if (mistaken_) sent[0] = sent[0] == 'T' ? 'E' : 'T';
      const pc::Nanoseconds end = key(sent, machine_.now() + milliseconds(700));
      machine_.extend_script(end - machine_.now() + milliseconds(100));
      return;
    }
    machine_.extend_script(milliseconds(100));
  }

  // The marks of `text` keyed from `start`: the last key change's time.
  pc::Nanoseconds key(const std::string& text, pc::Nanoseconds start) {
    const std::vector<Mark> marks =
        key_line(fist_, text, start, static_cast<std::uint32_t>(targets_.size()));
    const std::vector<pc::KeyChange> changes =
        key_ == KeyKind::straight ? straight_key_changes(marks) : paddle_changes(marks, fist_.wpm);
    for (const pc::KeyChange& c : changes) machine_.schedule_key_change(c.time, c.key, c.pressed);
    return marks.back().end + pc::seconds(1);
  }

  pc::sim::TestMachine& machine_;
  std::string answers_;
  Fist fist_;
  KeyKind key_;
  std::string keyed_label_;
  std::string free_text_ = "PARIS";
  bool mistaken_;
  std::vector<std::string> targets_;
  std::vector<std::string> strips_;
  std::vector<std::uint8_t> read_colours_;
};

struct Session {
  const char* what;
  const char* answers;  // wpm, tone, key, material, group, previous groups
  Fist fist;
  KeyKind key;
  const char* right;  // the round's accuracy line
  const char* rating;
  const char* worst;  // the first of the worst, or "" for none
  bool mistaken = false;
};

TEST(SendDrillProgram, ARoundOfLinesIsReadTimedAndSummedUp) {
  const Session sessions[] = {
      {"a standard straight key, group 2",
       "20{Enter}{Enter}1{Enter}1{Enter}2{Enter}N",
       {20, 3, 0, 1, 3, 7, 0, 1},
       KeyKind::straight,
       "Characters right: 25 of 25 (100 %)",
       "EXCELLENT!",
       ""},
      // Read right from the first line, and timed in the learner's own dots: a good rhythm.
      {"a learner slower than chosen, groups 1-4 with jitter",
       "25{Enter}600{Enter}1{Enter}1{Enter}4{Enter}Y",
       {12, 3, 0.05, 1, 3.5, 8, 0.1, 2},
       KeyKind::straight,
       "Characters right: 25 of 25 (100 %)",
       "EXCELLENT!",
       ""},
      {"short dahs",
       "20{Enter}{Enter}1{Enter}1{Enter}1{Enter}N",
       {20, 2.3, 0, 1, 3, 7, 0, 3},
       KeyKind::straight,
       "Characters right: 25 of 25 (100 %)",
       "VERY GOOD!",
       "dahs short"},
      {"paddles in mode A",
       "18{Enter}{Enter}2{Enter}1{Enter}3{Enter}N",
       {18, 3, 0, 1, 3, 7, 0, 4},
       KeyKind::iambic_a,
       "Characters right: 25 of 25 (100 %)",
       "EXCELLENT!",
       ""},
      {"paddles in mode B",
       "30{Enter}{Enter}3{Enter}1{Enter}8{Enter}N",
       {30, 3, 0, 1, 3, 7, 0, 5},
       KeyKind::iambic_b,
       "Characters right: 25 of 25 (100 %)",
       "EXCELLENT!",
       ""},
      {"the first of each line sent wrong",
       "20{Enter}{Enter}1{Enter}1{Enter}3{Enter}N",
       {20, 3, 0, 1, 3, 7, 0, 6},
       KeyKind::straight,
       "Characters right: 20 of 25 (80 %)",
       "VERY GOOD!",
       " right, read as ",
       true},
  };
  for (const Session& s : sessions) {
    SCOPED_TRACE(s.what);
    pc::sim::TestMachine machine;
    history::NullRecorder recorder;
    Learner learner(machine, s.answers, s.fist, s.key, s.mistaken);
    learner.start();
    SendDrillProgram program(machine, recorder);
    EXPECT_EQ(program.run(), 0);
    ASSERT_EQ(learner.targets().size(), 5u);
    for (const std::string& target : learner.targets()) EXPECT_EQ(target.size(), 5u);
    // Each line's strip: its first character as read, its pattern, bars, and figures.
    ASSERT_EQ(learner.strips().size(), 4u);
    for (std::size_t l = 0; l < 4; ++l) {
      const char first =
          s.mistaken ? (learner.targets()[l][0] == 'T' ? 'E' : 'T') : learner.targets()[l][0];
      EXPECT_EQ(learner.strips()[l][0], first) << learner.strips()[l];
      EXPECT_NE(learner.strips()[l].find('\xDB'), std::string::npos) << learner.strips()[l];
      EXPECT_EQ(learner.read_colours()[l], s.mistaken ? colour::kWrong : colour::kRight);
    }
    EXPECT_EQ(machine.row_text(3), s.right);
    EXPECT_EQ(machine.row_text(kRatingRow).find(s.rating) != std::string::npos, true)
        << machine.row_text(kRatingRow);
    // The sidetone's edges are the learner's own: every one is written to be heard at once.
    int edges = 0;
    for (const pc::PortEvent& e : machine.port_log().events()) {
      if (e.port != pc::port::kSpeakerControl) continue;
      EXPECT_TRUE(e.heard_now) << e.time;
      ++edges;
    }
    EXPECT_GT(edges, 0);
    if (*s.worst == 0) {
      EXPECT_EQ(machine.row_text(kWorstFirstRow), "None: every character well sent.");
    } else {
      EXPECT_NE(machine.row_text(kWorstFirstRow).find(s.worst), std::string::npos)
          << machine.row_text(kWorstFirstRow);
    }
  }
}

// The ways out: Escape at the start, Escape before a line is keyed (the round ends with nothing
// sent), Ctrl-Break while a line waits, N after a round; each ends the program with status 0.
TEST(SendDrillProgram, EveryWayOutEndsThePrograms) {
  struct Case {
    const char* script;
    int row;
    const char* shown;
  };
  const Case cases[] = {
      {"20{Enter}{Esc}", 5, "Words per minute (5-40) [20] - 20"},
      {"20{Enter}{Enter}1{Enter}1{Enter}1{Enter}N{wait 2s}{Esc}{wait 1s}N", 3,
       "Nothing sent this round."},
      {"20{Enter}{Enter}1{Enter}3{Enter}{wait 2s}{Ctrl-Break}", 3, "SEND  (free sending)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    pc::sim::TestMachine machine;
    history::NullRecorder recorder;
    machine.type(c.script);
    SendDrillProgram program(machine, recorder);
    EXPECT_EQ(program.run(), 0);
    EXPECT_TRUE(machine.row_text(c.row).starts_with(c.shown)) << machine.row_text(c.row);
  }
}

}  // namespace
}  // namespace senddrill
