/*
 * Makes repeatable Morse sending for tests, in stages that feed one another. Random text is keyed
 * into timed marks, the marks become presses and releases of a straight key or of paddles, and
 * those become a key script. Times are in nanoseconds throughout, and a unit is 1.2e9 / wpm of
 * them, so 60 ms at 20 wpm.
 */
#include "senddrill/testing/synthetic_fist.h"

#include <cmath>
#include <numbers>
#include <random>

#include "senddrill/keying/morse_table.h"

namespace senddrill {

std::vector<Mark> key_line(const Fist& fist, const std::string& line, Nanoseconds start,
                           std::uint32_t line_number) {
  // The same seed and line number repeat the same line. The phase is drawn before any wander, so
  // moving that draw would change every length.
  std::mt19937 random(fist.seed * 7919u + line_number);
  std::uniform_real_distribution<double> wander(-fist.jitter, fist.jitter);
  const double unit = 1.2e9 / fist.wpm;
  const double phase = std::uniform_real_distribution<double>(0, 2 * std::numbers::pi)(random);
  // Units of the line at the standard timing, for the drift's place along it.
  double line_units = 0;
  for (const char c : line)
    line_units += c == ' ' ? 4 : 3 + 4.0 * static_cast<double>(pattern_of(c).size());
  double t = static_cast<double>(start);
  double units_so_far = 0;
  // Gives the next stretch of the line in ns and moves the drift on by its nominal units, leaving
  // the wander out. A higher speed shortens it: at 1.1 a 60 ms dot lasts about 54.5 ms. Calls must
  // follow the order of sending.
  auto stretch = [&](double units) {
    const double speed = 1 + fist.drift * std::sin(phase + 2 * std::numbers::pi * units_so_far /
                                                               std::max(line_units, 1.0));
    units_so_far += units;
    return units * unit * (1 + wander(random)) / speed;
  };
  std::vector<Mark> marks;
  bool word_next = false;
  for (const char c : line) {
    if (c == ' ') {
      word_next = true;
      continue;
    }
    // Nothing comes before the first mark, even after leading blanks. A word space replaces the
    // character space, and several blanks count as one.
    if (!marks.empty()) {
      t += stretch(word_next ? fist.word_space : fist.character_space);
    }
    word_next = false;
    const std::string_view pattern = pattern_of(c);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (i > 0) t += stretch(fist.element_space);
      const double length = stretch(pattern[i] == '-' ? fist.dash_ratio : 1.0);
      // Only the stored times are rounded; t keeps its fraction, so rounding errors do not add up
      // along the line.
      const auto on = static_cast<Nanoseconds>(std::llround(t));
      t += length;
      marks.push_back({on, static_cast<Nanoseconds>(std::llround(t))});
    }
  }
  return marks;
}

std::vector<pc::KeyChange> straight_key_changes(const std::vector<Mark>& marks, pc::ScanKey key) {
  std::vector<pc::KeyChange> changes;
  for (const Mark& m : marks) {
    changes.push_back({key, true, m.start});
    changes.push_back({key, false, m.end});
  }
  return changes;
}

std::vector<pc::KeyChange> paddle_changes(const std::vector<Mark>& marks, double wpm,
                                          pc::ScanKey dot, pc::ScanKey dash) {
  const auto unit = static_cast<Nanoseconds>(std::llround(1.2e9 / wpm));
  std::vector<pc::KeyChange> changes;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    // At 20 wpm the limit is 120 ms for both tests: a 180 ms mark is a dash, and a 60 ms gap keeps
    // the element in the same character, where a 180 ms gap starts a new one.
    const bool is_dash = marks[i].length() > 2 * unit;
    const bool follows = i > 0 && marks[i].start - marks[i - 1].end < 2 * unit;
    const Nanoseconds at = follows ? marks[i].start - unit / 2 : marks[i].start;
    const pc::ScanKey paddle = is_dash ? dash : dot;
    changes.push_back({paddle, true, at});
    // At 20 wpm a following element's tap runs from 30 to 15 ms before its mark.
    changes.push_back({paddle, false, at + unit / 4});
  }
  return changes;
}

std::string key_script_of(const std::vector<pc::KeyChange>& changes, Nanoseconds from) {
  auto wait = [](Nanoseconds length) {
    const Nanoseconds us = std::max<Nanoseconds>(length / 1000, 0);
    return us == 0 ? std::string()
                   : "{wait " + std::to_string(us / 1000) + "." +
                         std::to_string(1000 + us % 1000).substr(1) + "ms}";
  };
  auto name = [](const pc::ScanKey& key) -> std::string {
    // Extended keys can only get a name here, as both searches below pass them over.
    for (const char* named : {"Space", "LCtrl", "RCtrl", "LShift", "RShift", "LAlt", "RAlt"}) {
      if (pc::key_place_named(named) == key) return named;
    }
    // Starting at 'a' names a letter's key by the small letter where the capital has the same
    // code.
    for (char c = 'a'; c <= '~'; ++c) {
      if (!key.extended && pc::printable_scan_code(c) == key.code) return std::string(1, c);
    }
    for (char c = '!'; c < 'a'; ++c) {
      if (!key.extended && pc::printable_scan_code(c) == key.code) return std::string(1, c);
    }
    return "?";
  };
  std::string script;
  Nanoseconds at = from / 1000 * 1000;
  for (const pc::KeyChange& c : changes) {
    // Each time is cut to whole microseconds before subtracting, so the waits add up without a
    // growing error.
    const Nanoseconds t = c.time / 1000 * 1000;
    script += wait(t - at) + (c.pressed ? "{down " : "{up ") + name(c.key) + "}";
    at = t;
  }
  return script;
}

std::vector<std::string> random_lines(const std::string& characters, int lines, int groups,
                                      std::uint32_t seed) {
  std::mt19937 random(seed);
  // `characters` must not be empty, or size() - 1 wraps round to a huge index.
  std::uniform_int_distribution<std::size_t> pick(0, characters.size() - 1);
  std::vector<std::string> out;
  for (int l = 0; l < lines; ++l) {
    std::string line;
    for (int g = 0; g < groups; ++g) {
      if (g > 0) line += ' ';
      for (int i = 0; i < kGroupSize; ++i) line += characters[pick(random)];
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace senddrill
