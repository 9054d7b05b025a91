#include "pc/audio/speaker_timeline.h"

#include <gtest/gtest.h>

#include "pc/audio/sample_clock.h"

namespace pc::audio {
namespace {

constexpr Nanoseconds ms(std::int64_t n) {
  return milliseconds(n);
}

std::vector<SpeakerChange> take(SpeakerTimeline& timeline, Nanoseconds before) {
  std::vector<SpeakerChange> out;
  timeline.take_before(sample_at_or_before(before), out);
  return out;
}

TEST(SpeakerTimeline, ChangesInOrderKeepTheirStamps) {
  SpeakerTimeline timeline;
  timeline.add({ms(1), 1075});
  timeline.add({ms(5), 0});
  timeline.add({ms(9), 1075});
  EXPECT_EQ(take(timeline, ms(6)), (std::vector<SpeakerChange>{{ms(1), 1075}, {ms(5), 0}}));
  EXPECT_EQ(take(timeline, ms(20)), (std::vector<SpeakerChange>{{ms(9), 1075}}));
  EXPECT_EQ(timeline.late_changes(), 0u);
}

TEST(SpeakerTimeline, AChangeDecodedLaterButStampedEarlierHoldsFromItsStamp) {
  // The timer thread's shut-down (stamped at its ideal tick) reached the listener first; the
  // main flow's new tone, stamped at its deadline just before, came second and already
  // includes the shut-down: the tone sounds from its stamp and is not cut.
  SpeakerTimeline timeline;
  timeline.add({ms(10), 0});
  timeline.add({ms(8), 1075});
  EXPECT_EQ(take(timeline, ms(50)), (std::vector<SpeakerChange>{{ms(8), 1075}}));
  EXPECT_EQ(timeline.late_changes(), 0u);
}

TEST(SpeakerTimeline, AChangeStampedBeforeWhatWasTakenSoundsAtOnceAndIsCounted) {
  SpeakerTimeline timeline;
  take(timeline, ms(10));
  timeline.add({ms(4), 1075});
  const auto out = take(timeline, ms(20));
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].time, time_of_sample(sample_at_or_before(ms(10))));
  EXPECT_EQ(timeline.late_changes(), 1u);
}

}  // namespace
}  // namespace pc::audio
