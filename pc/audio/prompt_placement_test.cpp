#include "pc/audio/prompt_placement.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/audio/ordered_renderer.h"
#include "pc/audio/sample_clock.h"
#include "pc/ports.h"

namespace pc::audio {
namespace {

// Small figures, in samples: the usual latency 10, the prompt one 4, a hold of 20.
constexpr PromptPlacement::Latencies kLatencies{10, 4, 20};

// A block from `first` of `length` samples, sounding over [sound_from, sound_to) (none where
// they are equal), and where its sound should be placed; or a write to be heard at once.
struct Step {
  bool heard_now = false;
  std::int64_t first = 0;
  std::int64_t length = 0;
  std::int64_t sound_from = 0;
  std::int64_t sound_to = 0;
  std::int64_t at = -1;  // where its sound begins (-1: silent, nothing placed)
  std::int64_t latency = 0;
};
constexpr Step block(std::int64_t first, std::int64_t length, std::int64_t from, std::int64_t to,
                     std::int64_t at, std::int64_t latency) {
  return {false, first, length, from, to, at, latency};
}
constexpr Step quiet(std::int64_t first, std::int64_t length) {
  return {false, first, length, first, first, -1, 0};
}
constexpr Step heard_now(std::int64_t next) {
  return {true, next};
}

TEST(PromptPlacement, LeavesOutAndAddsOnlySilence) {
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  const std::vector<Case> cases = {
      {"sound keeps the usual latency, trimmed of its silence",
       {block(0, 30, 5, 9, 5, 10), quiet(30, 30), block(60, 10, 60, 70, 60, 10)}},
      {"a key's tone after silence plays at the prompt latency",
       {block(0, 30, 0, 5, 0, 10), quiet(30, 30), heard_now(60), block(60, 10, 62, 66, 62, 4)}},
      {"soon after sound only the silence there is is left out",
       {block(0, 12, 0, 10, 0, 10), heard_now(12), block(12, 8, 12, 15, 12, 8)}},
      {"right after sound nothing is left out",
       {block(0, 10, 0, 10, 0, 10), heard_now(10), block(10, 8, 10, 15, 10, 10)}},
      {"what follows within the hold stays prompt",
       {heard_now(0), block(0, 10, 2, 6, 2, 4), quiet(10, 10), block(20, 10, 20, 25, 20, 4),
        block(25, 30, 44, 50, 44, 4)}},
      {"the usual latency comes back after the hold of silence",
       {heard_now(0), block(0, 10, 2, 6, 2, 4), quiet(10, 10), block(20, 10, 26, 30, 26, 10)}},
      {"after the hold in a silent block too",
       {heard_now(0), block(0, 10, 2, 6, 2, 4), quiet(10, 20), block(30, 10, 30, 35, 30, 10)}},
      {"the hold counts from the write to be heard at once, not the sound before",
       {block(0, 10, 0, 5, 0, 10), quiet(10, 100), heard_now(110), quiet(110, 15),
        block(125, 10, 125, 130, 125, 4)}},
      {"a second key's tone while prompt stays prompt",
       {heard_now(0), block(0, 10, 0, 5, 0, 4), quiet(10, 10), heard_now(20),
        block(20, 40, 22, 30, 22, 4)}},
  };
  for (const Case& c : cases) {
    PromptPlacement placement(kLatencies);
    std::int64_t played_to = -1;
    for (const Step& step : c.steps) {
      if (step.heard_now) {
        placement.heard_now(step.first);
        continue;
      }
      std::vector<std::int16_t> samples(static_cast<std::size_t>(step.length), 0);
      for (std::int64_t n = step.sound_from; n < step.sound_to; ++n) {
        samples[static_cast<std::size_t>(n - step.first)] = 100;
      }
      const auto placed = placement.place(step.first, samples);
      ASSERT_EQ(placed.has_value(), step.at >= 0) << c.what << " at " << step.first;
      if (!placed) continue;
      EXPECT_EQ(placed->first, step.at) << c.what;
      EXPECT_EQ(placed->latency, step.latency) << c.what << " at " << step.first;
      EXPECT_EQ(placed->samples.size(), static_cast<std::size_t>(step.sound_to - step.sound_from))
          << c.what;
      // Sounded samples never overlap or go back.
      EXPECT_GT(placed->first + placed->latency, played_to) << c.what << " at " << step.first;
      played_to = placed->first + placed->latency + std::ssize(placed->samples) - 1;
    }
  }
}

// The sink of a page's worklet as far as order goes: each block's sound placed.
class PlacingSink : public SoundSink {
 public:
  void write(std::int64_t first, std::span<const std::int16_t> samples) override {
    EXPECT_EQ(first, next_);
    next_ = first + std::ssize(samples);
    if (const auto p = placement.place(first, samples)) placed.push_back(*p);
  }
  void heard_now(std::int64_t next) override {
    EXPECT_EQ(next, next_) << "every sample before it was written";
    marks.push_back(next);
    placement.heard_now(next);
  }
  PromptPlacement placement{{1152, 576, 7200}};
  std::vector<PromptPlacement::Placed> placed;
  std::vector<std::int64_t> marks;

 private:
  std::int64_t next_ = 0;
};

// A tone on the grid, a key's tone written to be heard at once, and a tone on the grid after
// the hold: the key's alone is prompt, each starts where its stamp says.
TEST(PromptPlacement, OrderedRendererSaysWhereAKeysToneBegins) {
  PlacingSink sink;
  OrderedRenderer renderer({}, sink);
  const auto tone = [&](Nanoseconds on, bool heard_now) {
    renderer.on_port_write({on, port::kTimerControl, 0xB6});
    renderer.on_port_write({on, port::kTimerChannel2, 0x33});
    renderer.on_port_write({on, port::kTimerChannel2, 0x04});
    renderer.on_port_write({on, port::kSpeakerControl, 0x03, heard_now});
    renderer.on_port_write({on + milliseconds(60), port::kSpeakerControl, 0x00});
  };
  tone(milliseconds(10), false);
  tone(milliseconds(300), true);
  tone(milliseconds(600), false);
  renderer.finish(milliseconds(800));
  ASSERT_EQ(sink.marks.size(), 1u);
  EXPECT_LE(sink.marks[0], sample_at_or_before(milliseconds(300)));
  std::vector<std::int64_t> latencies;
  std::vector<std::int64_t> starts;
  for (const auto& p : sink.placed) {
    if (latencies.empty() || p.latency != latencies.back()) {
      latencies.push_back(p.latency);
      starts.push_back(p.first);
    }
  }
  EXPECT_EQ(latencies, (std::vector<std::int64_t>{1152, 576, 1152}));
  ASSERT_EQ(starts.size(), 3u);
  // The band-limited edge rings a few samples before its stamp.
  for (std::size_t i = 0; i < 3; ++i) {
    const std::int64_t stamp = sample_at_or_before(milliseconds(i == 0 ? 10 : i == 1 ? 300 : 600));
    EXPECT_NEAR(static_cast<double>(starts[i]), static_cast<double>(stamp), 48.0) << i;
  }
}

}  // namespace
}  // namespace pc::audio
