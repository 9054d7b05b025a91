#include "senddrill/keying/timing_analysis.h"

#include <algorithm>

namespace senddrill {
namespace {

double mean_of(const std::vector<double>& values) {
  double sum = 0;
  for (const double v : values) sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

// The figures of one character read, in units of `unit` ns.
CharacterTiming figures_of(const ReadCharacter& c, double unit, const ReadCharacter* next) {
  CharacterTiming t;
  t.read = c.character;
  t.pattern = c.pattern;
  t.marks = c.marks;
  std::vector<double> dots, dashes, spaces;
  for (std::size_t i = 0; i < c.marks.size(); ++i) {
    const double length = static_cast<double>(c.marks[i].length()) / unit;
    (c.pattern[i] == '-' ? dashes : dots).push_back(length);
    if (i > 0) spaces.push_back(static_cast<double>(c.marks[i].start - c.marks[i - 1].end) / unit);
  }
  if (!dots.empty()) t.dot = mean_of(dots);
  if (!dashes.empty()) t.ratio = mean_of(dashes) / (t.dot ? *t.dot : 1.0);
  if (!spaces.empty()) t.element_space = mean_of(spaces);
  if (next != nullptr) {
    t.space_after = static_cast<double>(next->space_before) / unit;
    t.word_after = next->word_before;
  }
  // Its length at the standard timing, in units: a dot 1, a dash 3, a space inside 1.
  double units = static_cast<double>(c.marks.size() - 1);
  for (const char e : c.pattern) units += e == '-' ? 3 : 1;
  const double length = static_cast<double>(c.marks.back().end - c.marks.front().start);
  t.wpm = length > 0 ? 1.2e9 / (length / units) : 0;
  return t;
}

}  // namespace

std::vector<CharacterTiming> time_line(const LineReading& reading, const std::string& target) {
  const double unit = reading.timing.dot;
  std::vector<CharacterTiming> read;
  for (std::size_t i = 0; i < reading.characters.size(); ++i) {
    read.push_back(
        figures_of(reading.characters[i], unit,
                   i + 1 < reading.characters.size() ? &reading.characters[i + 1] : nullptr));
  }
  std::string asked = target;
  std::erase(asked, ' ');
  // The alignment with the fewest changes (a character read as another, left out, or one too
  // many), then walked back to pair each read character with its target.
  const std::size_t n = read.size();
  const std::size_t m = asked.size();
  std::vector<std::vector<std::size_t>> cost(n + 1, std::vector<std::size_t>(m + 1, 0));
  for (std::size_t i = 0; i <= n; ++i) cost[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) cost[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t change = read[i - 1].read == asked[j - 1] ? 0 : 1;
      cost[i][j] = std::min({cost[i - 1][j - 1] + change, cost[i - 1][j] + 1, cost[i][j - 1] + 1});
    }
  }
  std::vector<CharacterTiming> out;
  std::size_t i = n;
  std::size_t j = m;
  while (i > 0 || j > 0) {
    if (i > 0 && j > 0 &&
        cost[i][j] == cost[i - 1][j - 1] + (read[i - 1].read == asked[j - 1] ? 0 : 1)) {
      read[i - 1].target = asked[j - 1];
      out.push_back(read[--i]);
      --j;
    } else if (i > 0 && cost[i][j] == cost[i - 1][j] + 1) {
      out.push_back(read[--i]);  // one too many
    } else {
      CharacterTiming missing;
      missing.target = asked[--j];
      out.push_back(missing);
    }
  }
  std::reverse(out.begin(), out.end());
  return out;
}

}  // namespace senddrill
