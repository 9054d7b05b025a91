#pragma once

#include <span>
#include <string>
#include <vector>

#include "pc/testing/tone_analysis.h"

namespace proof {

// Ideal lengths of keyed Morse, in samples. A dash is three dots unless given, the gap inside
// a character one dot; the pauses are the whole silences from the end of one character's last
// element to the start of the next character's first.
struct Keying {
  double dot = 0.0;
  double char_pause = 0.0;
  double group_pause = 0.0;
  double dash = 0.0;  // 0: three dots
};

enum class Interval { dot, dash, element_gap, char_pause, group_pause };

struct MeasuredInterval {
  Interval kind;
  double start;   // samples
  double length;  // samples
  double ideal;   // samples
};

struct ErrorFigures {
  std::size_t count = 0;
  double max = 0.0;     // largest |measured - ideal|, samples
  double median = 0.0;  // median |measured - ideal|, samples
};

struct TimingReport {
  std::vector<MeasuredInterval> intervals;
  ErrorFigures elements;  // dots, dashes and the gaps inside characters
  ErrorFigures pauses;    // pauses between characters and after groups
  // Where each tone starts against the ideal timeline that begins at the first tone's start.
  double max_drift = 0.0;    // largest |measured - ideal|, samples
  double final_drift = 0.0;  // the last tone's start, measured - ideal, samples
  // What was keyed: dots and dashes, a space between characters, " / " after a group.
  std::string patterns;
};

// Names every tone and every silence between two tones by the nearest ideal length and
// measures it against that length.
TimingReport measure_keying(std::span<const pc::audio::ToneSpan> tones, const Keying& ideal);

// The tone stretches of a rendered signal: edges where the magnitude crosses half its peak,
// stretches split by at least `min_gap` samples of quiet.
std::vector<pc::audio::ToneSpan> keyed_tones(std::span<const std::int16_t> samples,
                                             std::size_t min_gap = 240);

// The characters of `patterns` (as measure_keying writes them) by the international code,
// "-...-" as "="; a space for each group pause and "#" for a pattern with no character.
std::string text_of_patterns(const std::string& patterns);

// The characters heard so far in a capture that may still be growing, blanks dropped: tones
// told apart by their lengths at `dot` samples, a silence of more than two dots ending a
// character. The last character counts only once `settle` samples of quiet follow it.
std::string characters_heard(std::span<const std::int16_t> samples, double dot, double settle);

// The pattern of one character as the international code keys it, or "" if it has none.
std::string pattern_of(char character);

}  // namespace proof
