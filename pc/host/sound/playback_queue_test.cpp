#include "pc/host/sound/playback_queue.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pc::host {
namespace {

// Sample n of a stream of 100 ms tones and 100 ms silences; tone samples count up, so a tone
// that reaches the device whole shows as a run of consecutive numbers.
std::int16_t stream_sample(std::int64_t n) {
  if ((n / 4800) % 2 == 0) return 0;
  return static_cast<std::int16_t>(1 + n % 4800);
}

struct Figures {
  std::vector<std::int16_t> played;
  std::int64_t worst_error = 0;  // samples between where blocks started and where they should
  std::uint64_t underruns = 0;
  std::uint64_t dropped = 0;
  std::uint64_t inserted = 0;
};

// A device whose clock runs `ratio` times ours pulls 128-sample blocks for 20 s while the
// renderer pushes every 2 ms up to 7 ms behind the clock; blocks should start 17 ms behind.
Figures play(double ratio) {
  PlaybackQueue queue(48'000);
  Figures f;
  const double block_period = 128.0 / ratio;  // in our samples
  double next_block = 1000.0;                 // the device opens a little late
  std::int64_t rendered = 0;
  std::vector<std::int16_t> chunk;
  std::vector<std::int16_t> out(128);
  for (std::int64_t clock = 0; clock < 20 * 48'000; clock += 96) {
    while (next_block <= static_cast<double>(clock)) {
      const auto wanted = static_cast<std::int64_t>(next_block) + 128 - 816;
      const auto block = queue.fill(out.data(), out.size(), wanted);
      if (block.ready) {
        if (next_block > 48'000)
          f.worst_error = std::max(f.worst_error, std::abs(wanted - block.first));
        f.played.insert(f.played.end(), out.begin(), out.end());
      }
      next_block += block_period;
    }
    chunk.clear();
    for (; rendered < clock - 336; ++rendered) chunk.push_back(stream_sample(rendered));
    queue.push(rendered - static_cast<std::int64_t>(chunk.size()), chunk);
  }
  f.underruns = queue.underruns();
  f.dropped = queue.samples_dropped();
  f.inserted = queue.samples_inserted();
  return f;
}

TEST(PlaybackQueue, KeepsTheLatencyFixedAgainstADeviceClockThatDriftsWithoutTouchingATone) {
  for (const double ratio : {1.0, 1.005, 0.995, 1.0005}) {
    const Figures f = play(ratio);
    SCOPED_TRACE(ratio);
    EXPECT_EQ(f.underruns, 0u);
    EXPECT_LE(f.worst_error, 48 + 128 + 100);
    // Every tone arrives whole: 4800 consecutive samples, then silence.
    std::size_t tones = 0;
    for (std::size_t i = 1; i < f.played.size(); ++i) {
      if (f.played[i] == 0 || f.played[i - 1] == 0) continue;
      ASSERT_EQ(f.played[i], f.played[i - 1] + 1) << "at " << i;
    }
    for (std::size_t i = 1; i < f.played.size(); ++i) {
      if (f.played[i - 1] == 0 && f.played[i] == 1) ++tones;
      if (f.played[i - 1] == 4800) {
        EXPECT_EQ(f.played[i], 0);
      }
    }
    EXPECT_GE(tones, 95u);
    if (ratio > 1.0) {
      EXPECT_GT(f.inserted, 0u);
    }
    if (ratio < 1.0) {
      EXPECT_GT(f.dropped, 0u);
    }
  }
}

TEST(PlaybackQueue, ADeviceStarvedOfSoundCountsUnderrunsAndPlaysSilence) {
  PlaybackQueue queue(1000);
  std::vector<std::int16_t> out(128, 7);
  EXPECT_FALSE(queue.fill(out.data(), out.size(), 0).ready);
  const std::vector<std::int16_t> some(100, 5);
  queue.push(0, some);
  const auto block = queue.fill(out.data(), out.size(), 0);
  EXPECT_TRUE(block.ready);
  EXPECT_EQ(queue.underruns(), 1u);
  EXPECT_EQ(out[99], 5);
  EXPECT_EQ(out[100], 0);
  EXPECT_EQ(out[127], 0);
  // In the middle of a sound only what was rendered counts as filled: the silence after it
  // takes nothing, so a device that leaves it out goes on with the next sample rendered, and no
  // tone has a hole.
  EXPECT_EQ(block.filled, 100u);
  EXPECT_EQ(queue.fill(out.data(), out.size(), 100).filled, 0u);  // still nothing more
  const std::vector<std::int16_t> more(100, 6);
  queue.push(100, more);
  const auto next = queue.fill(out.data(), out.size(), 100);
  EXPECT_EQ(next.first, 100);
  EXPECT_EQ(next.filled, 100u);
  EXPECT_EQ(out[0], 6);
  // After silence, the silence that fills the block is as good as any: all of it is filled.
  const std::vector<std::int16_t> quiet(100, 0);
  queue.push(200, quiet);
  EXPECT_EQ(queue.samples_short(), 0u);
  EXPECT_EQ(queue.fill(out.data(), out.size(), 200).filled, out.size());
  EXPECT_EQ(queue.samples_short(), 28u);  // what follows is heard that much later
}

// A new latency (the stream going prompt, or back) is taken at the next block, in silence
// only: silence is left out where the block is late and added where it is early; a sound that
// has begun goes on whole.
TEST(PlaybackQueue, AReaimedQueueTakesTheNewLatencyAtOnceInSilenceOnly) {
  const struct {
    std::int64_t wanted;  // where the block after the new aim should start
    std::int64_t first;   // where it starts
    std::uint64_t dropped, inserted;
  } cases[] = {
      {60, 60, 50, 0},    // late, in silence: the silence up to it left out
      {130, 100, 90, 0},  // late past the sound's start: the sound is not cut
      {-10, -10, 0, 20},  // early: silence added
      {10, 10, 0, 0},     // on time
  };
  for (const auto& c : cases) {
    // Samples 0 to 99 silent, then a sound counting 1, 2, 3, ...
    PlaybackQueue queue(1000);
    std::vector<std::int16_t> samples(100, 0);
    for (std::int16_t v = 1; v <= 100; ++v) samples.push_back(v);
    queue.push(0, samples);
    std::vector<std::int16_t> out(10);
    queue.fill(out.data(), out.size(), 0);  // playing: samples 0 to 9
    queue.reaim();
    out.assign(20, -1);
    const auto block = queue.fill(out.data(), out.size(), c.wanted);
    SCOPED_TRACE(c.wanted);
    EXPECT_EQ(block.first, c.first);
    EXPECT_EQ(queue.samples_dropped(), c.dropped);
    EXPECT_EQ(queue.samples_inserted(), c.inserted);
    for (std::size_t i = 0; i < out.size(); ++i) {
      const std::int64_t n = block.first + static_cast<std::int64_t>(i);
      EXPECT_EQ(out[i], n < 100 ? 0 : n - 99) << i;
    }
  }
}

// A stream written by position takes a short block as it is, in silence too: nothing is made
// up with silence, so nothing after it moves.
TEST(PlaybackQueue, WithShortBlocksSilenceShortOfSamplesIsNotMadeUp) {
  for (const bool short_blocks : {false, true}) {
    PlaybackQueue queue(1000);
    queue.set_short_blocks(short_blocks);
    queue.push(0, std::vector<std::int16_t>(100, 0));
    std::vector<std::int16_t> out(128);
    const auto block = queue.fill(out.data(), out.size(), 0);
    SCOPED_TRACE(short_blocks);
    EXPECT_EQ(block.filled, short_blocks ? 100u : 128u);
    EXPECT_EQ(queue.samples_short(), short_blocks ? 0u : 28u);
  }
}

}  // namespace
}  // namespace pc::host
