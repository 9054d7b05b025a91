/*
 * Reads Morse back from sound samples and measures how well its timing was kept. Tones are found
 * first, then each tone and silence is named by its length, which gives a string of dots and
 * dashes, and a table turns that string into text. characters_heard runs this whole path on a
 * capture; the steps can also be called one by one. All lengths and positions are in samples.
 */
#include "tests/support/morse_timing.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <utility>

namespace proof {

namespace {

// Searched from either side, by pattern and by character, and the first match wins, so both have
// to stay unique.
constexpr std::pair<char, const char*> kCode[] = {
    {'A', ".-"},     {'B', "-..."},   {'C', "-.-."},   {'D', "-.."},     {'E', "."},
    {'F', "..-."},   {'G', "--."},    {'H', "...."},   {'I', ".."},      {'J', ".---"},
    {'K', "-.-"},    {'L', ".-.."},   {'M', "--"},     {'N', "-."},      {'O', "---"},
    {'P', ".--."},   {'Q', "--.-"},   {'R', ".-."},    {'S', "..."},     {'T', "-"},
    {'U', "..-"},    {'V', "...-"},   {'W', ".--"},    {'X', "-..-"},    {'Y', "-.--"},
    {'Z', "--.."},   {'0', "-----"},  {'1', ".----"},  {'2', "..---"},   {'3', "...--"},
    {'4', "....-"},  {'5', "....."},  {'6', "-...."},  {'7', "--..."},   {'8', "---.."},
    {'9', "----."},  {'.', ".-.-.-"}, {',', "--..--"}, {'?', "..--.."},  {'=', "-...-"},
    {'/', "-..-."},  {'-', "-....-"}, {'!', "-.-.--"}, {'\'', ".----."}, {'(', "-.--."},
    {')', "-.--.-"}, {':', "---..."}, {';', "-.-.-."}, {'+', ".-.-."},   {'"', ".-..-."},
    {'@', ".--.-."},
};

// Takes its own copy to sort. An even count averages the middle two, so errors of 1, 2, 4 and 9
// give a median of 3; no errors leave all figures at 0.
ErrorFigures figures_of(std::vector<double> errors) {
  ErrorFigures figures;
  figures.count = errors.size();
  if (errors.empty()) return figures;
  std::sort(errors.begin(), errors.end());
  figures.max = errors.back();
  const std::size_t middle = errors.size() / 2;
  figures.median =
      errors.size() % 2 == 1 ? errors[middle] : 0.5 * (errors[middle - 1] + errors[middle]);
  return figures;
}

}  // namespace

TimingReport measure_keying(std::span<const pc::audio::ToneSpan> tones, const Keying& ideal) {
  TimingReport report;
  std::vector<double> element_errors;
  std::vector<double> pause_errors;
  if (tones.empty()) return report;
  // Moves on by ideal lengths, not measured ones, so small errors in the same direction add up and
  // show as drift.
  double ideal_start = tones.front().on;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const double drift = tones[i].on - ideal_start;
    report.max_drift = std::max(report.max_drift, std::abs(drift));
    report.final_drift = drift;

    const double length = tones[i].off - tones[i].on;
    // The border lies midway between one and three dots: with a dot of 480, a tone of 960 is still
    // a dot and one of 961 a dash.
    const bool dash = length > 2.0 * ideal.dot;
    const double dash_ideal = ideal.dash > 0.0 ? ideal.dash : 3.0 * ideal.dot;
    const double tone_ideal = dash ? dash_ideal : ideal.dot;
    report.intervals.push_back(
        {dash ? Interval::dash : Interval::dot, tones[i].on, length, tone_ideal});
    element_errors.push_back(std::abs(length - tone_ideal));
    report.patterns += dash ? '-' : '.';
    ideal_start += tone_ideal;
    if (i + 1 == tones.size()) break;

    const double gap = tones[i + 1].on - tones[i].off;
    const std::pair<Interval, double> candidates[] = {{Interval::element_gap, ideal.dot},
                                                      {Interval::char_pause, ideal.char_pause},
                                                      {Interval::group_pause, ideal.group_pause}};
    // Only a strictly nearer candidate replaces the current one, so a tie keeps the earlier entry.
    // With ideals of 480, 1440 and 3360, a gap of 2000 is a char_pause with an error of 560, while
    // 960 stays an element_gap.
    auto nearest = candidates[0];
    for (const auto& candidate : candidates) {
      if (std::abs(gap - candidate.second) < std::abs(gap - nearest.second)) nearest = candidate;
    }
    report.intervals.push_back({nearest.first, tones[i].off, gap, nearest.second});
    (nearest.first == Interval::element_gap ? element_errors : pause_errors)
        .push_back(std::abs(gap - nearest.second));
    if (nearest.first == Interval::char_pause) report.patterns += ' ';
    if (nearest.first == Interval::group_pause) report.patterns += " / ";
    ideal_start += nearest.second;
  }
  report.elements = figures_of(std::move(element_errors));
  report.pauses = figures_of(std::move(pause_errors));
  return report;
}

std::vector<pc::audio::ToneSpan> keyed_tones(std::span<const std::int16_t> samples,
                                             std::size_t min_gap) {
  const int peak = pc::audio::peak(samples, 0, samples.size());
  // Silence has no peak to set a threshold by, so it yields no tones.
  if (peak == 0) return {};
  return pc::audio::find_tones(samples, peak / 2.0, min_gap);
}

std::string text_of_patterns(const std::string& patterns) {
  std::istringstream words(patterns);
  std::string word;
  std::string text;
  // Splitting at blanks drops the character pauses and leaves "/" as a word of its own, so "-.-.
  // .- / -" reads as "CA T".
  while (words >> word) {
    if (word == "/") {
      text += ' ';
      continue;
    }
    const auto* found = std::find_if(std::begin(kCode), std::end(kCode),
                                     [&](const auto& entry) { return word == entry.second; });
    text += found == std::end(kCode) ? '#' : found->first;
  }
  return text;
}

std::string characters_heard(std::span<const std::int16_t> samples, double dot, double settle) {
  std::vector<pc::audio::ToneSpan> tones = keyed_tones(samples);
  if (!tones.empty() && static_cast<double>(samples.size()) - tones.back().off < settle) {
    // The last character may still be sounding: leave it out.
    while (tones.size() > 1 && tones[tones.size() - 1].on - tones[tones.size() - 2].off < 2 * dot) {
      tones.pop_back();
    }
    tones.pop_back();
  }
  std::string text;
  // Pauses of 3 and 7 dots put the border between gap and pause at two dots, matching the loop
  // above. Which pause was chosen does not matter, as the blanks are dropped.
  for (const char c : text_of_patterns(measure_keying(tones, {dot, 3 * dot, 7 * dot}).patterns)) {
    if (c != ' ') text += c;
  }
  return text;
}

// The table holds capitals only, so a lower-case letter gives "".
std::string pattern_of(char character) {
  const auto* found = std::find_if(std::begin(kCode), std::end(kCode),
                                   [&](const auto& entry) { return character == entry.first; });
  return found == std::end(kCode) ? "" : found->second;
}

}  // namespace proof
