#include "history/send_figures.h"

#include <gtest/gtest.h>

namespace history {
namespace {

// The timing furthest off its ideal, where it is off by more than passes.
TEST(SendTimingFault, TheTimingFurthestOff) {
  struct Case {
    Timing dots;
    Timing dahs;
    Timing element_spaces;
    Timing character_spaces;
    const char* fault;
  };
  const Case cases[] = {
      {{5, 1, 0.1}, {5, 3, 0.2}, {5, 1, 0.1}, {5, 3, 0.3}, ""},
      {{5, 1.2, 0}, {5, 3.5, 0}, {5, 0.7, 0}, {5, 2.1, 0}, ""},  // each within its bounds
      {{5, 1, 0}, {5, 2.4, 0}, {5, 1, 0}, {}, "dahs short, 2.4 units"},
      {{5, 1, 0}, {5, 3.7, 0}, {5, 1, 0}, {}, "dahs long, 3.7 units"},
      {{5, 1.4, 0}, {5, 3.6, 0}, {}, {}, "dots long, 1.4 units"},
      {{}, {5, 3, 0}, {5, 0.5, 0}, {}, "element spaces short, 0.5 units"},
      {{5, 1, 0}, {5, 3, 1.2}, {5, 1, 0}, {5, 3, 0}, "dahs uneven, spread 1.2 units"},
      {{}, {}, {}, {5, 1.5, 0}, "character spaces short, 1.5 units"},
      {{}, {}, {}, {5, 4.5, 0}, ""},  // spacing out is no fault
      {{}, {}, {}, {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    SendFigures figures;
    figures.dots = c.dots;
    figures.dahs = c.dahs;
    figures.element_spaces = c.element_spaces;
    figures.character_spaces = c.character_spaces;
    EXPECT_EQ(timing_fault(figures).text, c.fault);
  }
}

// A round summed up from its characters as they were sent: by character, worst first.
TEST(SendRanking, ARoundSummedUpAsItIsSent) {
  constexpr double kDotMs = 60;  // the learner's, as the decoder read it
  SendRanking round;
  round.add({0, 'A', "A", ".-", {60, 180}, {60}, 0, false}, kDotMs);
  round.add({0, 'N', "A", ".-", {66, 150}, {54}, 180, false}, kDotMs);
  round.add({0, 'A', "A", ".-", {60, 180}, {60}, 420, true}, kDotMs);
  round.add({0, 0, "", "......", {60, 60, 60, 60, 60, 60}, {60, 60, 60, 60, 60}, 180, false},
            kDotMs);
  const auto characters = round.worst_first();
  ASSERT_EQ(characters.size(), 2u);
  EXPECT_EQ(characters[0].character, 'N');
  EXPECT_EQ(characters[0].reason(), "0 of 1 right, read as A once; dahs short, 2.5 units");
  EXPECT_EQ(characters[1].character, 'A');
  EXPECT_EQ(characters[1].reason(), "");
  const SendFigures total = round.total();
  EXPECT_EQ(total.sent, 3);
  EXPECT_EQ(total.right, 2);
  EXPECT_EQ(total.free, 1);
  EXPECT_EQ(total.dots.count, 9);
  EXPECT_EQ(total.dahs.count, 3);
  EXPECT_DOUBLE_EQ(total.word_spaces.mean, 7);
  EXPECT_EQ(total.character_spaces.count, 2);
  // The learner's own pace: 5 + 5 + 5 + 11 units of marks and spaces in 1530 ms.
  EXPECT_DOUBLE_EQ(*total.wpm, 1200.0 * (5 + 5 + 5 + 11) / (300 + 270 + 300 + 660));
}

}  // namespace
}  // namespace history
