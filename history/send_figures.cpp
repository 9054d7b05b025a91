/*
 * Turns the marks and spaces of sent characters into averages measured in the learner's own dot,
 * finds the timing furthest off, and ranks characters worst first. SendRanking passes each
 * character to an overall tally and to one for that character; worst_first() then takes each
 * tally's figures, has timing_fault() judge them and sorts with worse_sent(). Tallies hold running
 * sums only, so figures can be read at any point and adding can go on. The dot length must be
 * known before a character is added, because its times are divided by it at once.
 */
#include "history/send_figures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace history {
namespace {

// A mean spread by more than a quarter of its ideal is uneven.
constexpr double kSpreadTolerance = 0.25;

std::string times(int count) {
  if (count == 1) return "once";
  if (count == 2) return "twice";
  return std::to_string(count) + " times";
}

// Rounding is for display only. Dahs of 2.58 units score just over 1 against the 2.6 limit, yet
// the text says "2.6 units".
std::string units_text(double units) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f units", units);
  return text;
}

// Needs a target: callers test for 0 first. An empty or longer reading counts as wrong.
bool read_right(const CharacterSent& sent) {
  return sent.decoded == std::string(1, sent.target);
}

}  // namespace

// None, not 0, when nothing was asked for; worse_sent() then ranks the character as if it were all
// right.
std::optional<double> SendFigures::accuracy() const {
  if (sent == 0) return std::nullopt;
  return double(right) / sent;
}

std::optional<double> SendFigures::dah_dot_ratio() const {
  if (dots.count == 0 || dahs.count == 0 || dots.mean <= 0) return std::nullopt;
  return dahs.mean / dots.mean;
}

TimingFault timing_fault(const SendFigures& figures) {
  // What passes, in the learner's own dots: dahs 2.6 to 3.6 of them, dots 0.75 to 1.3 of the
  // line's, spaces inside 0.6 to 1.5, and two at least between characters (a longer space is
  // spacing out, not a fault). Word spaces are the spacing of words, not of the character after.
  struct Check {
    const char* name;
    // Refers into the caller's figures, so a Check must not outlive them.
    const Timing& timing;
    double ideal;
    double low;
    double high;  // 0: none
  };
  const Check checks[] = {{"dahs", figures.dahs, 3, 2.6, 3.6},
                          {"dots", figures.dots, 1, 0.75, 1.3},
                          {"element spaces", figures.element_spaces, 1, 0.6, 1.5},
                          {"character spaces", figures.character_spaces, 3, 2, 0}};
  TimingFault worst;
  for (const Check& check : checks) {
    const Timing& t = check.timing;
    if (t.count == 0 || t.mean <= 0) continue;
    // How far off, as a factor, against how far it may be: 1 at the edge.
    double off = 0;
    // Logarithms make both sides comparable as factors. Dahs of 2.4 units give log(3/2.4) /
    // log(3/2.6), about 1.56; dahs of 3.7 give log(3.7/3) / log(3.6/3), about 1.15. With no upper
    // limit, a long mean leaves this at 0.
    if (t.mean < check.ideal) {
      off = std::log(check.ideal / t.mean) / std::log(check.ideal / check.low);
    } else if (check.high > 0) {
      off = std::log(t.mean / check.ideal) / std::log(check.high / check.ideal);
    }
    // On the same scale, 1 at the edge: dahs spread by 1.2 units give 1.2 / 3 / 0.25 = 1.6.
    const double uneven = t.spread / check.ideal / kSpreadTolerance;
    // A timing enters with the larger of its two scores. The comparison with the worst so far is
    // strict, so on a tie the earlier check stays.
    if (off > worst.score && off >= uneven) {
      worst = {std::string(check.name) + (t.mean < check.ideal ? " short, " : " long, ") +
                   units_text(t.mean),
               off};
    } else if (uneven > worst.score) {
      worst = {std::string(check.name) + " uneven, spread " + units_text(t.spread), uneven};
    }
  }
  // Only the text goes. The score stays, so worse_sent() can still order characters that pass.
  if (worst.score <= 1) worst.text.clear();
  return worst;
}

std::string SentCharacterFigures::reason() const {
  std::string text;
  if (figures.right < figures.sent) {
    text = std::to_string(figures.right) + " of " + std::to_string(figures.sent) + " right";
    std::vector<std::pair<std::string, int>> readings(read_as.begin(), read_as.end());
    // The map gives readings in alphabetical order, and the stable sort keeps that order among
    // equal counts.
    std::stable_sort(readings.begin(), readings.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [as, count] : readings) {
      text += ", ";
      text += (as.empty() ? "not read " : "read as " + as + " ") + times(count);
    }
  }
  if (!fault.text.empty()) text += (text.empty() ? "" : "; ") + fault.text;
  return text;
}

// The character settles ties, so the order is the same on every run.
bool worse_sent(const SentCharacterFigures& a, const SentCharacterFigures& b) {
  const double accuracy_a = a.figures.accuracy().value_or(1);
  const double accuracy_b = b.figures.accuracy().value_or(1);
  if (accuracy_a != accuracy_b) return accuracy_a < accuracy_b;
  if (a.fault.score != b.fault.score) return a.fault.score > b.fault.score;
  return a.character < b.character;
}

void SendTally::Sum::add(double units) {
  ++count_;
  sum_ += units;
  squares_ += units * units;
}

Timing SendTally::Sum::timing() const {
  if (count_ == 0) return {};
  const double mean = sum_ / count_;
  // Mean of the squares less the square of the mean: 1 and 2 give 2.5 - 2.25, a spread of 0.5.
  // Rounding can take the difference just below 0, where sqrt would give NaN.
  return {count_, mean, std::sqrt(std::max(0.0, squares_ / count_ - mean * mean))};
}

void SendTally::add(const CharacterSent& sent, double dot_ms) {
  if (sent.target != 0) {
    ++counts_.sent;
    if (read_right(sent)) ++counts_.right;
  } else {
    ++counts_.free;
  }
  // The counts above come first, so a character without a known dot still counts towards accuracy,
  // only not towards timing.
  if (dot_ms <= 0) return;
  const double unit_ms = dot_ms;
  const std::size_t marks = sent.marks_ms.size();
  // Its own speed counts only where every mark is a dot or a dah and every space is there.
  bool whole = marks > 0 && marks == sent.pattern.size() && sent.spaces_ms.size() + 1 >= marks;
  double ideal_units = 0;
  double measured_ms = 0;
  for (std::size_t i = 0; i < marks; ++i) {
    // A mark beyond the end of the pattern has no symbol; it joins neither the dots nor the dahs
    // and keeps the character out of the speed.
    const char symbol = i < sent.pattern.size() ? sent.pattern[i] : '\0';
    const double mark = sent.marks_ms[i];
    if (symbol == '.') {
      dots_.add(mark / unit_ms);
      ideal_units += 1;
    } else if (symbol == '-') {
      dahs_.add(mark / unit_ms);
      ideal_units += 3;
    } else {
      whole = false;
    }
    measured_ms += mark;
    if (i + 1 < marks && i < sent.spaces_ms.size()) {
      element_spaces_.add(sent.spaces_ms[i] / unit_ms);
      ideal_units += 1;
      measured_ms += sent.spaces_ms[i];
    }
  }
  // Both sums grow together or not at all, otherwise the speed would compare different characters.
  if (whole) {
    ideal_units_ += ideal_units;
    measured_ms_ += measured_ms;
  }
  if (sent.space_before_ms > 0) {
    (sent.word_before ? word_spaces_ : character_spaces_).add(sent.space_before_ms / unit_ms);
  }
}

SendFigures SendTally::figures() const {
  SendFigures result = counts_;
  result.dots = dots_.timing();
  result.dahs = dahs_.timing();
  result.element_spaces = element_spaces_.timing();
  result.character_spaces = character_spaces_.timing();
  result.word_spaces = word_spaces_.timing();
  // A dot lasts 1200 / wpm ms. An A of 60, 60 and 180 ms is 1 + 1 + 3 = 5 units in 300 ms: 1200 *
  // 5 / 300 = 20 wpm.
  if (measured_ms_ > 0) result.wpm = 1200.0 * ideal_units_ / measured_ms_;
  return result;
}

void SendRanking::add(const CharacterSent& sent, double dot_ms) {
  total_.add(sent, dot_ms);
  unsigned char character = 0;
  if (sent.target != 0) {
    // The unsigned key keeps the map's order the same whether or not char is signed.
    character = static_cast<unsigned char>(sent.target);
  } else if (sent.decoded.size() == 1) {
    character = static_cast<unsigned char>(sent.decoded[0]);
  } else {
    // Free sending that was not read as one character has nothing to be filed under, so it shows
    // in the total only.
    return;
  }
  Entry& entry = characters_[character];
  entry.tally.add(sent, dot_ms);
  if (sent.target != 0 && !read_right(sent)) {
    ++entry.read_as[sent.decoded.empty() ? sent.pattern : sent.decoded];
  }
}

std::vector<SentCharacterFigures> SendRanking::worst_first() const {
  std::vector<SentCharacterFigures> result;
  for (const auto& [character, entry] : characters_) {
    SentCharacterFigures figures{
        static_cast<char>(character), entry.tally.figures(), entry.read_as, {}};
    figures.fault = timing_fault(figures.figures);
    result.push_back(std::move(figures));
  }
  std::sort(result.begin(), result.end(), worse_sent);
  return result;
}

double own_dot_ms(const std::vector<CharacterSent>& line, double otherwise) {
  double dots = 0;
  int dot_count = 0;
  double dahs = 0;
  int dah_count = 0;
  for (const CharacterSent& sent : line) {
    for (std::size_t i = 0; i < sent.marks_ms.size() && i < sent.pattern.size(); ++i) {
      if (sent.pattern[i] == '.') {
        dots += sent.marks_ms[i];
        ++dot_count;
      } else if (sent.pattern[i] == '-') {
        dahs += sent.marks_ms[i];
        ++dah_count;
      }
    }
  }
  if (dot_count > 0) return dots / dot_count;
  // A dah is three dots long: dahs of 180 and 210 ms average 195, so the dot is 65 ms.
  if (dah_count > 0) return dahs / dah_count / 3;
  return otherwise;
}

}  // namespace history
