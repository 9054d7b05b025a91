#include "senddrill/keying/timing_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "senddrill/keying/morse_table.h"

namespace senddrill {
namespace {

double mean_of(const std::vector<double>& values) {
  double sum = 0;
  for (const double v : values) sum += v;
  return values.empty() ? 0 : sum / static_cast<double>(values.size());
}

Spread spread_of(const std::vector<double>& values) {
  Spread s;
  s.count = values.size();
  if (values.empty()) return s;
  s.mean = mean_of(values);
  double squares = 0;
  for (const double v : values) squares += (v - s.mean) * (v - s.mean);
  s.deviation = std::sqrt(squares / static_cast<double>(values.size()));
  return s;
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

// How far a figure is from what it should be, as a factor's logarithm (0: right on).
double off(double value, double ideal) {
  return std::fabs(std::log(std::max(value, 1e-3) / ideal));
}

std::string units_text(const char* what, double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%s, %.1f units", what, value);
  return text;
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

RoundFigures figure_round(const std::vector<CharacterTiming>& characters, bool free_sending) {
  RoundFigures figures;
  std::vector<double> ratios, element_spaces, character_spaces, word_spaces, speeds;
  struct Standing {
    std::size_t count = 0;
    std::size_t right = 0;
    std::map<char, std::size_t> read_as;
    std::vector<double> ratios, dots, element_spaces, spaces_after;
  };
  std::map<char, Standing> by_character;
  for (const CharacterTiming& c : characters) {
    if (free_sending) {
      if (c.read == 0) continue;
      ++figures.asked;
      ++figures.right;
    } else {
      if (c.target != 0) ++figures.asked;
      if (c.right()) {
        ++figures.right;
      } else {
        ++figures.wrong;
      }
    }
    if (c.read == 0) {
      if (c.target != 0) ++by_character[c.target].count;
      continue;
    }
    if (c.ratio) ratios.push_back(*c.ratio);
    if (c.element_space) element_spaces.push_back(*c.element_space);
    if (c.space_after) (c.word_after ? word_spaces : character_spaces).push_back(*c.space_after);
    speeds.push_back(c.wpm);
    const char key = free_sending ? c.read : c.target;
    if (key == 0) continue;
    Standing& s = by_character[key];
    ++s.count;
    if (free_sending || c.right()) {
      ++s.right;
    } else {
      ++s.read_as[c.read];
    }
    if (c.ratio) s.ratios.push_back(*c.ratio);
    if (c.dot) s.dots.push_back(*c.dot);
    if (c.element_space) s.element_spaces.push_back(*c.element_space);
    if (c.space_after && !c.word_after) s.spaces_after.push_back(*c.space_after);
  }
  figures.ratio = spread_of(ratios);
  figures.element_space = spread_of(element_spaces);
  figures.character_space = spread_of(character_spaces);
  figures.word_space = spread_of(word_spaces);
  figures.wpm = spread_of(speeds);

  // Each character's worst fault: read wrong weighs most, then how far its timing is off.
  struct Fault {
    double weight = 0;
    std::string why;
  };
  std::vector<std::pair<Fault, char>> faults;
  for (const auto& [character, s] : by_character) {
    Fault worst;
    auto consider = [&worst](double weight, std::string why) {
      if (weight > worst.weight) worst = {weight, std::move(why)};
    };
    if (s.right < s.count) {
      const double wrong = static_cast<double>(s.count - s.right) / static_cast<double>(s.count);
      std::string why = "not read";
      std::size_t most = 0;
      for (const auto& [as, times] : s.read_as) {
        if (times > most) {
          most = times;
          why = as == kUnknownCharacter ? std::string("read as no character")
                                        : std::string("read as ") + as;
        }
      }
      consider(1 + wrong, why);
    }
    if (!s.ratios.empty()) {
      const double r = mean_of(s.ratios);
      if (r < 2.6) consider(off(r, 3), units_text("dahs short", r));
      if (r > 3.6) consider(off(r, 3), units_text("dahs long", r));
    }
    if (!s.dots.empty()) {
      const double d = mean_of(s.dots);
      if (d > 1.3) consider(off(d, 1), units_text("dits long", d));
      if (d < 0.75) consider(off(d, 1), units_text("dits short", d));
    }
    if (!s.element_spaces.empty()) {
      const double e = mean_of(s.element_spaces);
      if (e > 1.5) consider(off(e, 1), units_text("spaces inside long", e));
      if (e < 0.6) consider(off(e, 1), units_text("spaces inside short", e));
    }
    if (!s.spaces_after.empty()) {
      const double a = mean_of(s.spaces_after);
      if (a < 2) consider(off(a, 3), units_text("runs into the next", a));
    }
    if (worst.weight > 0) faults.emplace_back(worst, character);
  }
  std::stable_sort(faults.begin(), faults.end(),
                   [](const auto& a, const auto& b) { return a.first.weight > b.first.weight; });
  for (std::size_t k = 0; k < faults.size() && k < 3; ++k) {
    figures.worst.push_back({faults[k].second, faults[k].first.why});
  }

  const bool timed_well =
      figures.ratio.count == 0 ||
      (figures.ratio.mean >= 2.6 && figures.ratio.mean <= 3.6 &&
       (figures.element_space.count == 0 ||
        (figures.element_space.mean >= 0.6 && figures.element_space.mean <= 1.5)));
  if (figures.wrong == 0 && figures.right > 0 && timed_well) {
    figures.rating = "EXCELLENT!";
  } else if (figures.right > figures.wrong) {
    figures.rating = "VERY GOOD!";
  } else {
    figures.rating = "KEEP PRACTICING!";
  }
  return figures;
}

}  // namespace senddrill
