#include "tests/support/morse_timing.h"

#include <gtest/gtest.h>

#include <vector>

namespace proof {
namespace {

// Tones for `patterns` ("." and "-", " " between characters, "/" after a group) keyed at
// `ideal`, each tone start moved by `shift` samples times its place.
std::vector<pc::audio::ToneSpan> keyed(const std::string& patterns, const Keying& ideal,
                                       double shift = 0.0) {
  std::vector<pc::audio::ToneSpan> tones;
  double t = 1000.0;
  double pause = ideal.dot;
  for (const char symbol : patterns) {
    if (symbol == ' ') {
      pause = ideal.char_pause;
      continue;
    }
    if (symbol == '/') {
      pause = ideal.group_pause;
      continue;
    }
    if (!tones.empty()) t += pause;
    t += shift;
    const double length = symbol == '-' ? 3.0 * ideal.dot : ideal.dot;
    tones.push_back({t, t + length});
    t += length;
    pause = ideal.dot;
  }
  return tones;
}

constexpr Keying k13of18{2880.0, 6 * 2880.0, 13 * 2880.0};

TEST(MorseTiming, IdealKeyingMeasuresExactAndReadsBack) {
  const auto tones = keyed(".-.-.- . .--- .. --.-/..--.. - -.-- .- --..", k13of18);
  const TimingReport report = measure_keying(tones, k13of18);
  EXPECT_EQ(report.patterns, ".-.-.- . .--- .. --.- / ..--.. - -.-- .- --..");
  EXPECT_EQ(text_of_patterns(report.patterns), ".EJIQ ?TYAZ");
  EXPECT_EQ(report.elements.max, 0.0);
  EXPECT_EQ(report.pauses.max, 0.0);
  EXPECT_EQ(report.max_drift, 0.0);
  EXPECT_EQ(report.pauses.count, 9u);
  EXPECT_EQ(report.elements.count, tones.size() + (tones.size() - 1 - 9));
}

TEST(MorseTiming, ALateStartEveryToneIsSeenAsGrowingDrift) {
  const auto tones = keyed("... --- ...", k13of18, 2.0);
  const TimingReport report = measure_keying(tones, k13of18);
  EXPECT_EQ(report.patterns, "... --- ...");
  EXPECT_DOUBLE_EQ(report.final_drift, 2.0 * (static_cast<double>(tones.size()) - 1));
  EXPECT_DOUBLE_EQ(report.max_drift, report.final_drift);
  EXPECT_DOUBLE_EQ(report.elements.max, 2.0);  // the gaps inside each character
  EXPECT_DOUBLE_EQ(report.pauses.median, 2.0);
}

// A square wave over the tones, silence between them.
std::vector<std::int16_t> rendered(const std::vector<pc::audio::ToneSpan>& tones, double end) {
  std::vector<std::int16_t> samples(static_cast<std::size_t>(end), 0);
  for (const auto& tone : tones) {
    for (auto i = static_cast<std::size_t>(tone.on); i < static_cast<std::size_t>(tone.off); ++i) {
      samples[i] = (i / 38) % 2 == 0 ? 8000 : -8000;
    }
  }
  return samples;
}

TEST(MorseTiming, CharactersHeardLeaveOutOneStillSounding) {
  constexpr Keying k{480.0, 5000.0, 9000.0};  // 10 ms dots; long pauses as a drill makes them
  const auto tones = keyed("-.-. / .- / --..--", k);
  const double end = tones.back().off;
  EXPECT_EQ(characters_heard(rendered(tones, end + 2000), 480.0, 1500.0), "CA,");
  // Just after the last tone, it might go on: only what is complete.
  EXPECT_EQ(characters_heard(rendered(tones, end + 100), 480.0, 1500.0), "CA");
  EXPECT_EQ(characters_heard(rendered({}, 5000), 480.0, 1500.0), "");
}

TEST(MorseTiming, AnUnknownPatternReadsAsHash) {
  EXPECT_EQ(text_of_patterns("...... -...- / .-"), "#= A");
  EXPECT_EQ(pattern_of('?'), "..--..");
  EXPECT_EQ(pattern_of('~'), "");
}

}  // namespace
}  // namespace proof
