/*
 * Feeds the keyer timed paddle moves and compares the marks it hands out with exact times. keyed()
 * plays a whole sequence and writes its marks as text, which the table of cases compares with the
 * expected stream; the second test steps through one dash by hand, checking the key and
 * next_change() at each edge. The keyers run at 20 wpm, so with its space a dot takes 120 ms and a
 * dash 240 ms.
 */
#include "senddrill/keying/iambic_keyer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace senddrill {
namespace {

using pc::milliseconds;

// Moves are listed in time order, since keyed() passes them on as they stand; two may share a
// time, as when both paddles are let go at 400.
struct Move {
  int at_ms;
  Paddle paddle;
  bool down;
};

// The elements keyed for a paddle sequence at 20 wpm (a 60 ms unit): each as its kind and its
// start in ms, "." or "-" then "@ms", the keyer run on to the end.
std::string keyed(const KeyerSettings& settings, const std::vector<Move>& moves) {
  IambicKeyer keyer(settings);
  for (const Move& m : moves) keyer.paddle(m.paddle, m.down, milliseconds(m.at_ms));
  // Far past the last move in the table, at 610 ms, so with both paddles up the keyer has gone
  // idle; a paddle left down would repeat on and fail the next check.
  keyer.advance_to(pc::seconds(10));
  EXPECT_TRUE(keyer.idle());
  std::string out;
  for (const Mark& mark : keyer.take_marks()) {
    const Nanoseconds length = mark.length();
    EXPECT_TRUE(length == milliseconds(60) || length == milliseconds(180));
    if (!out.empty()) out += ' ';
    out += length == milliseconds(60) ? '.' : '-';
    out += '@';
    out.append(std::to_string(mark.start / milliseconds(1)));
  }
  return out;
}

constexpr Paddle kDot = Paddle::dot;
constexpr Paddle kDash = Paddle::dash;

// Each paddle sequence with its exact element stream, in both modes and with the memories on or
// off: the classic cases of an iambic keyer.
TEST(IambicKeyer, PaddleSequencesGiveTheirExactElements) {
  // Cases with the same moves but other settings show what the mode or the memory alone changes. A
  // dot tapped from 100 to 130 during a held dash is lost in a_plain, but in b_plain the moment
  // with both paddles down marks the dash as squeezed, so a dot still follows at 240.
  const KeyerSettings a{20, IambicMode::a, true, true};
  const KeyerSettings b{20, IambicMode::b, true, true};
  const KeyerSettings a_plain{20, IambicMode::a, false, false};
  const KeyerSettings b_plain{20, IambicMode::b, false, false};
  struct Case {
    const char* what;
    KeyerSettings settings;
    std::vector<Move> moves;
    const char* elements;
  };
  // Take the squeeze let go at 400: the dot from 0 has its space until 120, the dash from 120
  // until 360, and the next dot until 480. Both paddles were down when that last dot started, so B
  // adds a dash at 480 and A stops. In the final two cases the choice falls at 600: a dot still
  // down then is sent, while one let go at 590 is not, its memory having been used up by the dot
  // at 240.
  const Case cases[] = {
      {"a dot tapped starts at once", a, {{5, kDot, true}, {25, kDot, false}}, ".@5"},
      {"a dash tapped", a, {{0, kDash, true}, {30, kDash, false}}, "-@0"},
      {"a dot held repeats", a, {{0, kDot, true}, {250, kDot, false}}, ".@0 .@120 .@240"},
      {"a dash held repeats", a, {{0, kDash, true}, {500, kDash, false}}, "-@0 -@240 -@480"},
      {"a squeeze alternates from the first pressed, A stops with the element",
       a,
       {{0, kDot, true}, {10, kDash, true}, {400, kDot, false}, {400, kDash, false}},
       ".@0 -@120 .@360"},
      {"the same squeeze in B sends one element more",
       b,
       {{0, kDot, true}, {10, kDash, true}, {400, kDot, false}, {400, kDash, false}},
       ".@0 -@120 .@360 -@480"},
      {"a squeeze from the dash, let go in its space: the dot B adds is the one remembered",
       b,
       {{0, kDash, true}, {100, kDot, true}, {230, kDash, false}, {230, kDot, false}},
       "-@0 .@240"},
      {"dot memory: a dot tapped during a dash follows it",
       a,
       {{0, kDash, true}, {100, kDot, true}, {130, kDot, false}, {200, kDash, false}},
       "-@0 .@240"},
      {"without dot memory, in A, it is lost",
       a_plain,
       {{0, kDash, true}, {100, kDot, true}, {130, kDot, false}, {200, kDash, false}},
       "-@0"},
      {"without memory, in B, the squeeze still sends it",
       b_plain,
       {{0, kDash, true}, {100, kDot, true}, {130, kDot, false}, {200, kDash, false}},
       "-@0 .@240"},
      {"dash memory: a dash tapped during a dot's space follows it",
       a,
       {{0, kDot, true}, {50, kDot, false}, {80, kDash, true}, {100, kDash, false}},
       ".@0 -@120"},
      {"without dash memory it is lost",
       a_plain,
       {{0, kDot, true}, {50, kDot, false}, {80, kDash, true}, {100, kDash, false}},
       ".@0"},
      {"a dot tapped twice in one element is one dot more",
       a,
       {{0, kDot, true}, {10, kDot, false}, {30, kDot, true}, {40, kDot, false}},
       ".@0 .@120"},
      {"a paddle pressed after the keyer went idle starts at its own time",
       a,
       {{0, kDot, true}, {20, kDot, false}, {333, kDash, true}, {350, kDash, false}},
       ".@0 -@333"},
      {"held through the space, a paddle goes on on the grid",
       a,
       {{0, kDot, true}, {50, kDot, false}, {119, kDot, true}, {130, kDot, false}},
       ".@0 .@120"},
      {"the letter C squeezed from the dash, released in the last dot (B)",
       b,
       {{0, kDash, true}, {10, kDot, true}, {500, kDash, false}, {500, kDot, false}},
       "-@0 .@240 -@360 .@600"},
      {"the letter C squeezed in A: the dot held into the last dot's start",
       a,
       {{0, kDash, true}, {10, kDot, true}, {400, kDash, false}, {610, kDot, false}},
       "-@0 .@240 -@360 .@600"},
      {"in A, the dot let go just before it: -.- (K)",
       a,
       {{0, kDash, true}, {10, kDot, true}, {400, kDash, false}, {590, kDot, false}},
       "-@0 .@240 -@360"},
  };
  for (const Case& c : cases) EXPECT_EQ(keyed(c.settings, c.moves), c.elements) << c.what;
}

// The key goes down and up at the elements' exact times, and the keyer says when it next
// changes, so a flow can sleep to it.
TEST(IambicKeyer, TheKeyFollowsTheElementsAndSaysWhenItNextChanges) {
  IambicKeyer keyer({20, IambicMode::a, true, true});
  EXPECT_EQ(keyer.unit(), milliseconds(60));
  EXPECT_EQ(keyer.next_change(), pc::kForever);
  keyer.paddle(Paddle::dash, true, milliseconds(7));
  EXPECT_TRUE(keyer.key_down());
  // The dash runs three units from the press, 7 + 180 = 187, and its space one more, to 247.
  EXPECT_EQ(keyer.next_change(), milliseconds(187));
  keyer.advance_to(milliseconds(187));
  EXPECT_FALSE(keyer.key_down());
  EXPECT_EQ(keyer.next_change(), milliseconds(247));
  // A mark whose end is exactly the time run to counts as ended, and taking it removes it, so the
  // take at the end of the test finds nothing.
  ASSERT_EQ(keyer.take_marks(), (std::vector<Mark>{{milliseconds(7), milliseconds(187)}}));
  // Let go inside the space, before the choice at 247. The press came with the keyer idle and so
  // left no memory, which means no element is wanted and the keyer goes idle.
  keyer.paddle(Paddle::dash, false, milliseconds(200));
  keyer.advance_to(milliseconds(247));
  EXPECT_TRUE(keyer.idle());
  EXPECT_TRUE(keyer.take_marks().empty());
}

}  // namespace
}  // namespace senddrill
