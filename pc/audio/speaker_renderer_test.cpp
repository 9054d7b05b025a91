/*
 * Renders port events to samples and compares them with positions, pitches and levels worked out
 * independently from the timer clock. Most tests go through render_port_events(), which makes the
 * reference run; two drive a SpeakerSound by hand, in random pieces or with late events, and must
 * match that run sample for sample. The last two check the rounding helpers and the soft tone
 * against the standard library. Random inputs use fixed seeds, so a failure repeats.
 */
#include "pc/audio/speaker_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "pc/audio/render_events.h"
#include "pc/audio/sample_clock.h"
#include "pc/audio/soft_tone_renderer.h"
#include "pc/audio/speaker_sound.h"
#include "pc/ports.h"
#include "pc/testing/tone_analysis.h"

namespace pc::audio {
namespace {

// The same scaling as in the SpeakerRenderer constructor, so peaks can be compared with it
// directly.
constexpr double kAmplitude = kDefaultVolumePercent / 100.0 * 32767.0;

void load_tone(std::vector<PortEvent>& events, Nanoseconds t, std::uint32_t divisor) {
  events.push_back({t, port::kTimerChannel2, static_cast<std::uint8_t>(divisor & 0xFF)});
  events.push_back({t, port::kTimerChannel2, static_cast<std::uint8_t>(divisor >> 8)});
}

// The tone player's first character at 20 words per minute: divisor 1075 for 36 fast ticks,
// the rest divisor for 36, then the speaker off. Starts off the sample grid on purpose.
struct NoteAndRest {
  // 10.007777 ms is sample 480.37, so an edge placed on a whole sample would be off by more than
  // the 0.25 that the tests allow. Each part lasts 36 * 2048 = 73728 timer counts, about 61.8 ms
  // or 2966 samples.
  Nanoseconds on = milliseconds(10) + 7'777;
  Nanoseconds rest = on + timer_counts_to_nanoseconds(36 * 2048);
  Nanoseconds off = rest + timer_counts_to_nanoseconds(36 * 2048);
  std::vector<PortEvent> events() const {
    std::vector<PortEvent> e;
    // The speaker is on before the divisor is loaded, so the tone starts with the high byte of
    // load_tone(). All these writes share one stamp.
    e.push_back({on, port::kTimerControl, 0xB6});
    e.push_back({on, port::kSpeakerControl, 0x03});
    load_tone(e, on, 1075);
    load_tone(e, rest, 2);
    e.push_back({off, port::kSpeakerControl, 0x00});
    return e;
  }
};

double exact_position(Nanoseconds t) {
  return position_from(t, 0);
}

TEST(SpeakerRenderer, NoteThenRestHasEveryEdgeOnItsSampleAndThePitchOfTheDivisor) {
  const NoteAndRest note;
  const auto samples = render_port_events(note.events(), note.off + milliseconds(50));

  const auto tones = find_tones(samples, kAmplitude / 2);
  ASSERT_EQ(tones.size(), 1u);
  EXPECT_NEAR(tones[0].on, exact_position(note.on), 0.25);
  EXPECT_NEAR(tones[0].off, exact_position(note.rest), 0.25);

  // Every edge of the square wave, too: the k-th edge lies k half periods after the start.
  const double half = 1075.0 * 24000.0 / 1193180.0;
  // Positions are truncated, so the + 1 and - 1 keep the range inside the tone: the onset and the
  // final edge are not taken for edges of the wave.
  const auto start = static_cast<std::size_t>(exact_position(note.on)) + 1;
  const auto end = static_cast<std::size_t>(exact_position(note.rest)) - 1;
  int edges = 0;
  for (std::size_t i = start + 1; i < end; ++i) {
    if ((samples[i - 1] < 0) == (samples[i] < 0)) continue;
    const double a = samples[i - 1];
    const double b = samples[i];
    // Where the line between the two samples crosses zero: -100 followed by 300 gives -100 / -400,
    // a quarter of a sample after the first.
    const double at = static_cast<double>(i - 1) + a / (a - b);
    // The nearest multiple is taken, so a missing edge would not show in the distance. The count
    // below covers that: 2966 samples hold about 137 half periods of 21.62 samples.
    const double k = std::round((at - exact_position(note.on)) / half);
    EXPECT_NEAR(at, exact_position(note.on) + k * half, 0.25);
    ++edges;
  }
  EXPECT_GT(edges, 130);

  const double pitch = pitch_from_zero_crossings(samples, start, end);
  EXPECT_NEAR(pitch, 1193180.0 / 1075.0, 0.5);
  // The first 40 samples after the rest begins are left out, as room for the last edge to settle.
  EXPECT_EQ(peak(samples, static_cast<std::size_t>(exact_position(note.rest)) + 40, samples.size()),
            0)
      << "the rest divisor is silent";
}

TEST(SpeakerRenderer, TonesAboveHearingAreSilent) {
  for (const std::uint32_t divisor : {2u, 66u, 74u}) {
    std::vector<PortEvent> e{{milliseconds(1), port::kTimerControl, 0xB6},
                             {milliseconds(1), port::kSpeakerControl, 0x03}};
    load_tone(e, milliseconds(1), divisor);
    const auto samples = render_port_events(e, milliseconds(100));
    EXPECT_EQ(peak(samples, 0, samples.size()), 0) << divisor;
  }
}

TEST(SpeakerRenderer, ASteadyNote50HasNothingButItsOwnHarmonicsAbove60DecibelsDown) {
  std::vector<PortEvent> e{{milliseconds(3) + 123, port::kTimerControl, 0xB6},
                           {milliseconds(3) + 123, port::kSpeakerControl, 0x03}};
  load_tone(e, milliseconds(3) + 123, 1075);
  for (const ToneShape shape : {ToneShape::square, ToneShape::soft}) {
    // The analysis covers samples 9600 to 33600, half a second that starts long after the onset.
    // Edges snapped to whole samples or harmonics folded at 24 kHz would show here: the 23rd
    // harmonic, 25528 Hz, would fold to 22472 Hz, which is no multiple of the 1109.9 Hz pitch.
    const auto samples = render_port_events(e, milliseconds(700), {shape, 20});
    const double level = non_harmonic_level_db(samples, 9600, 33600, 1193180.0 / 1075.0);
    EXPECT_LT(level, -60.0) << static_cast<int>(shape);
  }
}

TEST(SpeakerRenderer, SoftToneKeepsThePitchAndCentresItsRampsOnTheEdges) {
  const NoteAndRest note;
  const auto samples = render_port_events(note.events(), note.off + milliseconds(50),
                                          {ToneShape::soft, kDefaultVolumePercent});
  const double on = exact_position(note.on);
  const double off = exact_position(note.rest);
  const double half_ramp = SoftToneRenderer::kRampSamples / 2.0;
  // Truncates, which is why the silence after the tone is checked from one sample further on.
  const auto at = [](double x) { return static_cast<std::size_t>(x); };
  EXPECT_EQ(peak(samples, 0, at(on - half_ramp)), 0);
  EXPECT_EQ(peak(samples, at(off + half_ramp) + 1, samples.size()), 0);
  EXPECT_NEAR(peak(samples, at(on + half_ramp), at(off - half_ramp)), kAmplitude, 2.0);
  // Half-way up each ramp the envelope is a half.
  EXPECT_NEAR(peak(samples, at(on) - 10, at(on) + 10), kAmplitude / 2, 0.1 * kAmplitude);
  EXPECT_NEAR(peak(samples, at(off) - 10, at(off) + 10), kAmplitude / 2, 0.1 * kAmplitude);
  EXPECT_NEAR(pitch_from_zero_crossings(samples, at(on), at(off)), 1193180.0 / 1075.0, 0.5);
}

// Random Morse-like keying at several pitches, with pitch changes while sounding.
std::vector<PortEvent> random_keying(unsigned seed, Nanoseconds length) {
  // Divisors from 150 to 5000 give about 7955 Hz down to 239 Hz, all audible. The list can end
  // with the speaker still on.
  std::mt19937 random(seed);
  std::uniform_int_distribution<Nanoseconds> gap(milliseconds(1), milliseconds(200));
  std::uniform_int_distribution<std::uint32_t> divisor(150, 5000);
  std::vector<PortEvent> e;
  bool on = false;
  for (Nanoseconds t = milliseconds(2); t < length; t += gap(random)) {
    if (!on) {
      e.push_back({t, port::kTimerControl, 0xB6});
      load_tone(e, t, divisor(random));
      e.push_back({t, port::kSpeakerControl, 0x03});
    } else if (random() % 4 == 0) {
      load_tone(e, t, divisor(random));
      // Skips the toggle below, since a pitch change leaves the speaker on; the loop still
      // advances t.
      continue;
    } else {
      e.push_back({t, port::kSpeakerControl, 0x00});
    }
    on = !on;
  }
  return e;
}

TEST(SpeakerRenderer, RenderingInPiecesOfAnySizeGivesTheSameSamples) {
  const Nanoseconds length = seconds(3);
  const auto events = random_keying(7, length);
  for (const ToneShape shape : {ToneShape::square, ToneShape::soft}) {
    const auto whole = render_port_events(events, length, {shape, 50});
    SpeakerSound sound({shape, 50});
    // All events wait in the timeline before rendering starts, so only the piece sizes, 1 to 700
    // samples, differ from the reference run.
    for (const PortEvent& event : events) sound.on_port_write(event);
    std::mt19937 random(3);
    std::vector<std::int16_t> pieces;
    while (sound.rendered() < static_cast<std::int64_t>(whole.size())) {
      const std::int64_t next = sound.rendered() + 1 + static_cast<std::int64_t>(random() % 700);
      sound.render_until(std::min(next, static_cast<std::int64_t>(whole.size())), pieces);
    }
    EXPECT_EQ(pieces, whole) << static_cast<int>(shape);
  }
}

TEST(SpeakerRenderer, EventsArrivingLateWithinTheLookaheadChangeNothing) {
  // As the host renders: every event reaches the renderer up to 5 ms after its stamp, and
  // each block is rendered up to 7 ms before the clock.
  const Nanoseconds length = seconds(3);
  const auto events = random_keying(11, length);
  const auto offline = render_port_events(events, length);
  SpeakerSound sound({});
  std::mt19937 random(5);
  std::vector<std::int16_t> live;
  std::size_t next = 0;
  for (Nanoseconds clock = 0; clock < length + milliseconds(20); clock += milliseconds(1)) {
    // The delay is drawn again at each tick but stays under 5 ms, and ticks are 1 ms apart, so an
    // event is delivered less than 6 ms after its stamp. The order is kept: one event held back
    // holds back those behind it.
    while (next < events.size() &&
           events[next].time + static_cast<Nanoseconds>(random() % 5'000'000) <= clock) {
      sound.on_port_write(events[next++]);
    }
    // Rendering to `end` takes changes up to `end` plus the lookahead, which is 7 ms behind the
    // clock. Deliveries under 6 ms old therefore stay ahead of it. The 20 ms added to the loop let
    // `end` reach the last sample.
    const std::int64_t end =
        std::min(sample_at_or_before(clock - milliseconds(7)) - sound.lookahead(),
                 static_cast<std::int64_t>(offline.size()));
    if (end > sound.rendered()) sound.render_until(end, live);
  }
  EXPECT_EQ(sound.late_changes(), 0u);
  EXPECT_EQ(live, offline);
}

TEST(SpeakerRenderer, HoursOfEdgesLeaveSilenceExactlyZero) {
  std::vector<PortEvent> e{{0, port::kTimerControl, 0xB6}, {0, port::kSpeakerControl, 0x03}};
  load_tone(e, 0, 75);  // the highest pitch heard: the most edges
  // Divisor 75 makes about 1.9 million edges in a minute. If their rounding errors added up to
  // half a unit or more, the tail would not be zero.
  e.push_back({seconds(60), port::kSpeakerControl, 0x00});
  const auto samples = render_port_events(e, seconds(60) + milliseconds(10));
  EXPECT_EQ(peak(samples, samples.size() - 100, samples.size()), 0);
}

// Levels become samples rounded half away from zero and clamped to 16 bits, exactly as
// std::round and std::clamp would make them, the halves and the ends included.
TEST(SpeakerRenderer, LevelsRoundHalfAwayFromZeroAndClampAsTheLibraryDoes) {
  // Opens the protected helpers to the test. At 100 percent the amplitude is exactly 32767, so a
  // level of value / full comes back as the value; the overrides only make the class concrete.
  class Levels final : public SpeakerRenderer {
   public:
    Levels() : SpeakerRenderer(SoundSettings{ToneShape::square, 100}, 0, 0) {}
    bool idle() const override { return true; }
    using SpeakerRenderer::to_sample;
    using SpeakerRenderer::to_samples;
    using SpeakerRenderer::to_samples_within;

   private:
    void change_at(double, std::uint32_t) override {}
    void render_samples(std::size_t, std::vector<std::int16_t>&) override {}
  };
  const Levels levels;
  const double full = 32767.0;
  std::vector<double> values = {0.0,      0.5,      -0.5,     1.5,      -1.5,     2.5,
                                0.49999,  -0.49999, 32766.5,  32767.0,  32767.49, 40000.0,
                                -32767.5, -32768.0, -32768.6, -40000.0, 1e-300,   -1e-300};
  std::mt19937 random(19);
  std::uniform_real_distribution<double> any(-33000.0, 33000.0);
  for (int i = 0; i < 100000; ++i) values.push_back(any(random));
  for (int i = -2000; i <= 2000; ++i) values.push_back(i / 2.0);
  std::vector<double> all_levels;
  for (const double value : values) {
    const double level = value / full;
    // Computed from level * full, not from value, because the division and multiplication may not
    // return exactly a half.
    const auto expected =
        static_cast<std::int16_t>(std::clamp(std::round(level * full), -32768.0, 32767.0));
    ASSERT_EQ(levels.to_sample(level), expected) << value;
    all_levels.push_back(level);
  }
  // The loop over many levels gives the same.
  std::vector<std::int16_t> many(all_levels.size());
  levels.to_samples(all_levels, many.data());
  for (std::size_t i = 0; i < all_levels.size(); ++i) {
    ASSERT_EQ(many[i], levels.to_sample(all_levels[i])) << values[i];
  }

  // Levels known only to within an error: those that might round otherwise are listed.
  const double error = 1e-9;  // 3.3e-5 of a unit at full volume
  struct Case {
    double value;
    bool unsure;
  };
  const Case cases[] = {
      {2.5, true},         {2.5 + 2e-5, true},   {2.5 - 2e-5, true}, {2.5 + 1e-3, false},
      {-7.5 - 2e-5, true}, {-7.5 + 5e-4, false}, {32766.5, true},    {-32767.5, true},
      {32767.0, false},    {40000.0, false},     {-40000.0, false},  {0.0, false},
      {100.2, false},      {-3.4999, false},
  };
  // Spread over blocks of the loop, among levels far from any half.
  std::vector<double> spread(1500, 11.0 / full);
  std::vector<std::size_t> expected_unsure;
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    // Steps of 107 put unsure levels into the first two blocks of 512 and none into the third,
    // which is also shorter. Listing, skipping a block and a partial block are all exercised.
    const std::size_t at = c * 107;
    spread[at] = cases[c].value / full;
    if (cases[c].unsure) expected_unsure.push_back(at);
  }
  std::vector<std::int16_t> rounded(spread.size());
  std::vector<std::size_t> unsure;
  levels.to_samples_within(spread, error, rounded.data(), unsure);
  EXPECT_EQ(unsure, expected_unsure);
  for (std::size_t i = 0; i < spread.size(); ++i) {
    ASSERT_EQ(rounded[i], levels.to_sample(spread[i])) << i;
  }
}

// The soft tone takes a faster sine where it cannot change a sample: every sample is still
// exactly the one that the library's sine gives. A long tone at full volume, where most
// samples could round either way, at three pitches, ramps included.
TEST(SpeakerRenderer, SoftToneSamplesAreExactlyThoseOfTheLibrarySine) {
  const double half = SoftToneRenderer::kRampSamples / 2.0;
  // A raised cosine centred on the edge: 0 before it, 1 after it and exactly half-way at the
  // centre, as cos(pi / 2) is 0.
  const auto ramp = [&](double from_centre) {
    if (from_centre <= -half) return 0.0;
    if (from_centre >= half) return 1.0;
    return 0.5 - 0.5 * std::cos(std::numbers::pi * (from_centre + half) / (2.0 * half));
  };
  for (const std::uint32_t divisor : {1075u, 1704u, 397u}) {
    const Nanoseconds on = milliseconds(5) + 4321;
    const Nanoseconds off = seconds(20) + 777;
    std::vector<PortEvent> e{{on, port::kTimerControl, 0xB6}};
    load_tone(e, on, divisor);
    e.push_back({on, port::kSpeakerControl, 0x03});
    e.push_back({off, port::kSpeakerControl, 0x00});
    const auto samples = render_port_events(e, off + milliseconds(10), {ToneShape::soft, 100});
    const double start = exact_position(on);
    const double end = exact_position(off);
    const double step =
        static_cast<double>(kTimerClockHz) / static_cast<double>(divisor) / kSampleRate;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const auto x = static_cast<double>(i);
      // The rising ramp minus the same ramp at the end: 1 - 0 while sounding, 1 - 1 = 0
      // afterwards.
      const double envelope = ramp(x - start) - ramp(x - end);
      // Counted in cycles from the start for each sample, not summed step by step, so no error
      // builds up over 20 seconds.
      const double phase = step * (x - start);
      const double level =
          envelope == 0.0
              ? 0.0
              : envelope * std::sin(2.0 * std::numbers::pi * (phase - std::floor(phase)));
      const auto expected =
          static_cast<std::int16_t>(std::clamp(std::round(level * 32767.0), -32768.0, 32767.0));
      // Counted rather than checked one by one, so a mismatch gives one failure for each divisor
      // and not up to a million.
      differ += samples[i] != expected ? 1 : 0;
    }
    EXPECT_EQ(differ, 0u) << divisor;
  }
}

}  // namespace
}  // namespace pc::audio
