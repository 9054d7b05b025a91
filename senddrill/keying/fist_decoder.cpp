#include "senddrill/keying/fist_decoder.h"

#include <algorithm>
#include <cmath>

#include "senddrill/keying/morse_table.h"

namespace senddrill {
namespace {

// How far around a mark or a space the learner's own timing is looked at: a few characters
// either side, near enough to follow a speed that drifts.
constexpr int kNear = 12;
// Dots and dashes differ by at least this much (a dash is 2.5 to 4 dots and more), spaces
// inside characters and between them by at least this much (twice, cramped).
constexpr double kTwoLengths = 1.7;
constexpr double kTwoSpaces = 1.5;
// A space between characters is at most this many element spaces, and at least this many: past
// it a pause is a character space whatever the learner's usual spacing, below it never.
constexpr double kLongestElementSpace = 2.5;
constexpr double kShortestCharacterSpace = 1.3;
// Spaces past this many units take no part in telling element spaces from character spaces
// (a cramped word space is not much longer).
constexpr double kLongestCharacterSpaceSeen = 3.2;
// A word space is this much longer than the character spaces near it at least.
constexpr double kWordOverCharacter = 1.5;
// How many character spaces either side a word space is measured against.
constexpr int kNearSpaces = 8;

// Values in two groups by their logarithms (the exact one-dimensional two-means: the best of
// every cut of the sorted values), with each group's geometric centre; `two` when the centres
// differ by `ratio` at least, else both centres are the whole's.
struct TwoGroups {
  double low = 0;
  double high = 0;
  bool two = false;
};

TwoGroups two_groups(std::vector<double> values, double ratio) {
  TwoGroups groups;
  if (values.empty()) return groups;
  std::vector<double> logs;
  logs.reserve(values.size());
  for (const double v : values) logs.push_back(std::log(std::max(v, 1.0)));
  std::sort(logs.begin(), logs.end());
  const std::size_t n = logs.size();
  std::vector<double> sum(n + 1, 0.0);
  std::vector<double> squares(n + 1, 0.0);
  for (std::size_t i = 0; i < n; ++i) {
    sum[i + 1] = sum[i] + logs[i];
    squares[i + 1] = squares[i] + logs[i] * logs[i];
  }
  auto spread = [&](std::size_t from, std::size_t to) {
    const double count = static_cast<double>(to - from);
    const double s = sum[to] - sum[from];
    return squares[to] - squares[from] - s * s / count;
  };
  auto centre = [&](std::size_t from, std::size_t to) {
    return std::exp((sum[to] - sum[from]) / static_cast<double>(to - from));
  };
  std::size_t best = 0;
  double best_spread = spread(0, n);
  for (std::size_t cut = 1; cut < n; ++cut) {
    const double s = spread(0, cut) + spread(cut, n);
    if (s < best_spread) {
      best_spread = s;
      best = cut;
    }
  }
  if (best != 0) {
    groups.low = centre(0, best);
    groups.high = centre(best, n);
    groups.two = groups.high >= ratio * groups.low;
  }
  if (!groups.two) groups.low = groups.high = centre(0, n);
  return groups;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  const std::size_t middle = values.size() / 2;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle),
                   values.end());
  const double upper = values[middle];
  if (values.size() % 2 == 1) return upper;
  return (*std::max_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(middle)) +
          upper) /
         2;
}

// The values at positions `at` - `reach` to `at` + `reach`; near either end as many, those
// nearest there, as there are.
std::vector<double> near(const std::vector<double>& values, std::ptrdiff_t at, int reach) {
  const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(values.size());
  const std::ptrdiff_t from =
      std::max<std::ptrdiff_t>(0, std::min(at - reach, size - 2 * reach - 1));
  const std::ptrdiff_t to = std::min<std::ptrdiff_t>(size, from + 2 * reach + 1);
  if (from >= to) return {};
  return {values.begin() + from, values.begin() + to};
}

// What one reading of the marks settles: every mark a dot or a dash, every space inside a
// character, between characters or between words.
struct Settled {
  std::vector<bool> dash;               // a mark
  std::vector<bool> breaks;             // a space: the end of a character
  std::vector<bool> word;               // a space: the end of a word
  Nanoseconds last_threshold = 0;       // a character space after the last mark
  Nanoseconds last_word_threshold = 0;  // a word space after the last mark
  FistTiming timing;                    // what the line showed
};

// The threshold, in units, between element spaces and character spaces, from the spaces near
// (in units) shorter than any word space: between the two kinds where they show two, else at
// the square root of three (halfway, as the code's one and three go).
double character_threshold(const std::vector<double>& near_units) {
  std::vector<double> short_ones;
  for (const double u : near_units) {
    if (u < kLongestCharacterSpaceSeen) short_ones.push_back(u);
  }
  const TwoGroups groups = two_groups(std::move(short_ones), kTwoSpaces);
  if (!groups.two) return std::sqrt(3.0);
  return std::clamp(0.97 * std::sqrt(groups.low * groups.high),
                    kShortestCharacterSpace * groups.low, kLongestElementSpace * groups.low);
}

// The threshold, in units, between character and word spaces, from the character spaces near
// (in units; with few, the one expected too): between the two kinds where they show two, else
// clearly longer than the one kind there is.
double word_threshold(std::vector<double> near_units, double expected_units) {
  if (near_units.size() < 3) near_units.push_back(expected_units);
  // The character spaces are most of them: their median, then again without the word spaces.
  const double all = median(near_units);
  std::erase_if(near_units, [all](double u) { return u > kWordOverCharacter * all; });
  return kWordOverCharacter * median(std::move(near_units));
}

Settled settle(const std::vector<Mark>& marks, const FistTiming& expected) {
  Settled out;
  const std::size_t n = marks.size();
  if (n == 0) {
    out.timing = expected;
    return out;
  }
  std::vector<double> lengths;
  for (const Mark& m : marks) lengths.push_back(static_cast<double>(m.length()));
  std::vector<double> spaces;
  for (std::size_t i = 0; i + 1 < n; ++i) {
    spaces.push_back(static_cast<double>(marks[i + 1].start - marks[i].end));
  }
  const double expected_ratio = expected.dash / expected.dot;

  // Marks: by the two lengths near them; with one length near, by the shortest spaces near (a
  // dot is about one of them, a dash three), else as expected. Each mark's dot is the unit of
  // the spaces beside it.
  std::vector<double> dot_near(n);
  for (std::size_t i = 0; i < n; ++i) {
    const TwoGroups groups =
        two_groups(near(lengths, static_cast<std::ptrdiff_t>(i), kNear), kTwoLengths);
    double threshold = 0;
    if (groups.two) {
      threshold = std::sqrt(groups.low * groups.high);
    } else if (const TwoGroups s = two_groups(
                   near(spaces, static_cast<std::ptrdiff_t>(std::min(i, spaces.size())), kNear),
                   kTwoSpaces);
               s.two) {
      threshold = 2 * s.low;
    } else {
      threshold = std::sqrt(expected.dot * expected.dash);
    }
    out.dash.push_back(lengths[i] > threshold);
    dot_near[i] = groups.two               ? groups.low
                  : groups.low > threshold ? groups.low / expected_ratio
                                           : groups.low;
  }

  // Spaces, in units of the dots beside them (so a speed that drifts keeps its spacing).
  std::vector<double> units;
  for (std::size_t j = 0; j < spaces.size(); ++j) {
    units.push_back(spaces[j] / std::sqrt(dot_near[j] * dot_near[j + 1]));
  }
  for (std::size_t j = 0; j < spaces.size(); ++j) {
    out.breaks.push_back(units[j] >
                         character_threshold(near(units, static_cast<std::ptrdiff_t>(j), kNear)));
  }
  if (!spaces.empty()) {
    out.last_threshold = static_cast<Nanoseconds>(
        character_threshold(near(units, static_cast<std::ptrdiff_t>(spaces.size()), kNear)) *
        dot_near[n - 1]);
  } else {
    // Nothing yet to learn the spacing from: as expected, but never sooner than a little past
    // the one mark, which a slow start makes long.
    out.last_threshold = static_cast<Nanoseconds>(
        std::max(std::clamp(std::sqrt(expected.element_space * expected.character_space),
                            kShortestCharacterSpace * expected.element_space,
                            kLongestElementSpace * expected.element_space),
                 kShortestCharacterSpace * lengths[0]));
  }

  // Words: a character space clearly longer than the learner's own character spaces near it.
  const double expected_units = expected.character_space / expected.dot;
  std::vector<double> between;
  std::vector<std::size_t> between_at;
  for (std::size_t j = 0; j < spaces.size(); ++j) {
    if (out.breaks[j]) {
      between.push_back(units[j]);
      between_at.push_back(j);
    }
  }
  out.word.assign(spaces.size(), false);
  for (std::size_t k = 0; k < between.size(); ++k) {
    std::vector<double> company = near(between, static_cast<std::ptrdiff_t>(k), kNearSpaces);
    out.word[between_at[k]] = between[k] > word_threshold(std::move(company), expected_units);
  }
  out.last_word_threshold = std::max(
      static_cast<Nanoseconds>(
          word_threshold(near(between, static_cast<std::ptrdiff_t>(between.size()), kNearSpaces),
                         expected_units) *
          dot_near[n - 1]),
      out.last_threshold);

  // What the line showed, for the next line.
  std::vector<double> dots, dashes, element_spaces, character_spaces;
  for (std::size_t i = 0; i < n; ++i) (out.dash[i] ? dashes : dots).push_back(lengths[i]);
  for (std::size_t j = 0; j < spaces.size(); ++j) {
    if (!out.breaks[j]) {
      element_spaces.push_back(spaces[j]);
    } else if (!out.word[j]) {
      character_spaces.push_back(spaces[j]);
    }
  }
  FistTiming& t = out.timing;
  t.dot = dots.empty() ? 0 : median(dots);
  t.dash = dashes.empty() ? 0 : median(dashes);
  if (t.dot == 0) t.dot = t.dash / expected_ratio;
  if (t.dash == 0) t.dash = t.dot * expected_ratio;
  const double scale = t.dot / expected.dot;
  t.element_space =
      element_spaces.empty() ? expected.element_space * scale : median(element_spaces);
  t.character_space =
      character_spaces.empty() ? expected.character_space * scale : median(character_spaces);
  return out;
}

}  // namespace

FistTiming FistTiming::standard(double wpm) {
  const double unit = 1.2e9 / wpm;
  return {unit, 3 * unit, unit, 3 * unit};
}

std::string LineReading::text() const {
  std::string text;
  for (const ReadCharacter& c : characters) {
    if (c.word_before) text += ' ';
    text += c.character;
  }
  return text;
}

void FistDecoder::add(const Mark& mark) {
  marks_.push_back(mark);
}

LineReading FistDecoder::read(Nanoseconds now) const {
  LineReading reading;
  const Settled settled = settle(marks_, expected_);
  reading.timing = settled.timing;
  for (std::size_t i = 0; i < marks_.size(); ++i) {
    if (i == 0 || settled.breaks[i - 1]) {
      ReadCharacter c;
      if (i > 0) {
        c.word_before = settled.word[i - 1];
        c.space_before = marks_[i].start - marks_[i - 1].end;
      }
      reading.characters.push_back(std::move(c));
    }
    ReadCharacter& c = reading.characters.back();
    c.marks.push_back(marks_[i]);
    c.pattern += settled.dash[i] ? '-' : '.';
  }
  for (ReadCharacter& c : reading.characters) c.character = character_of(c.pattern);
  if (!reading.characters.empty()) {
    reading.characters.back().complete = now - marks_.back().end >= settled.last_threshold;
  }
  return reading;
}

Nanoseconds FistDecoder::character_deadline() const {
  if (marks_.empty()) return pc::kForever;
  return marks_.back().end + settle(marks_, expected_).last_threshold;
}

Nanoseconds FistDecoder::word_deadline() const {
  if (marks_.empty()) return pc::kForever;
  return marks_.back().end + settle(marks_, expected_).last_word_threshold;
}

LineReading FistDecoder::finish_line() {
  LineReading reading = read(pc::kForever);
  if (!marks_.empty()) expected_ = reading.timing;
  marks_.clear();
  return reading;
}

}  // namespace senddrill
