#include "tests/support/morse_timing.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

namespace proof {

namespace {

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
  double ideal_start = tones.front().on;
  for (std::size_t i = 0; i < tones.size(); ++i) {
    const double drift = tones[i].on - ideal_start;
    report.max_drift = std::max(report.max_drift, std::abs(drift));
    report.final_drift = drift;

    const double length = tones[i].off - tones[i].on;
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
  if (peak == 0) return {};
  return pc::audio::find_tones(samples, peak / 2.0, min_gap);
}

std::vector<pc::audio::ToneSpan> envelope_tones(std::span<const std::int16_t> samples,
                                                double pitch_hz, std::size_t min_gap) {
  // An odd number of samples, so each mean is centred on its sample.
  const auto period = 2 * static_cast<std::size_t>(std::lround(24000.0 / pitch_hz - 0.5)) + 1;
  const std::size_t n = samples.size();
  if (n < period) return {};
  // The mean over a cycle, taken twice: once leaves a bias on ramps that depends on where in
  // its cycle the tone is; twice cancels it.
  const auto cycle_mean = [&](const std::vector<double>& in) {
    std::vector<double> sum(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) sum[i + 1] = sum[i] + in[i];
    std::vector<double> out(n, 0.0);
    const std::size_t half = period / 2;
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t from = i < half ? 0 : i - half;
      const std::size_t to = std::min(n, i + half + 1);
      out[i] = (sum[to] - sum[from]) / static_cast<double>(period);
    }
    return out;
  };
  std::vector<double> magnitude(n);
  for (std::size_t i = 0; i < n; ++i) magnitude[i] = std::abs(samples[i]);
  const std::vector<double> envelope = cycle_mean(cycle_mean(magnitude));
  const double level = *std::max_element(envelope.begin(), envelope.end());
  if (level == 0.0) return {};
  const double threshold = level / 2;
  const auto crossing = [&](std::size_t before, std::size_t after) {
    const double a = envelope[before];
    const double b = envelope[after];
    return static_cast<double>(before) + (threshold - a) / (b - a);
  };
  std::vector<pc::audio::ToneSpan> tones;
  std::size_t i = 0;
  while (i < n) {
    while (i < n && envelope[i] < threshold) ++i;
    if (i >= n) break;
    pc::audio::ToneSpan tone;
    tone.on = i == 0 ? 0.0 : crossing(i - 1, i);
    std::size_t last = i;
    for (std::size_t quiet = 0; i < n && quiet < min_gap; ++i) {
      if (envelope[i] >= threshold) {
        last = i;
        quiet = 0;
      } else {
        ++quiet;
      }
    }
    tone.off = last + 1 < n ? crossing(last, last + 1) : static_cast<double>(last);
    tones.push_back(tone);
  }
  return tones;
}

std::string text_of_patterns(const std::string& patterns) {
  std::istringstream words(patterns);
  std::string word;
  std::string text;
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
  for (const char c : text_of_patterns(measure_keying(tones, {dot, 3 * dot, 7 * dot}).patterns)) {
    if (c != ' ') text += c;
  }
  return text;
}

std::string pattern_of(char character) {
  const auto* found = std::find_if(std::begin(kCode), std::end(kCode),
                                   [&](const auto& entry) { return character == entry.first; });
  return found == std::end(kCode) ? "" : found->second;
}

}  // namespace proof
