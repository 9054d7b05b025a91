#include "senddrill/testing/synthetic_fist.h"

#include <cmath>
#include <numbers>
#include <random>

#include "senddrill/keying/morse_table.h"

namespace senddrill {

std::vector<Mark> key_line(const Fist& fist, const std::string& line, Nanoseconds start,
                           std::uint32_t line_number) {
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
    if (!marks.empty()) {
      t += stretch(word_next ? fist.word_space : fist.character_space);
    }
    word_next = false;
    const std::string_view pattern = pattern_of(c);
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      if (i > 0) t += stretch(fist.element_space);
      const double length = stretch(pattern[i] == '-' ? fist.dash_ratio : 1.0);
      const auto on = static_cast<Nanoseconds>(std::llround(t));
      t += length;
      marks.push_back({on, static_cast<Nanoseconds>(std::llround(t))});
    }
  }
  return marks;
}

std::string key_script_of(const std::vector<Mark>& marks, Nanoseconds from,
                          const std::string& key) {
  auto wait = [](Nanoseconds length) {
    const Nanoseconds us = std::max<Nanoseconds>(length / 1000, 0);
    return us == 0 ? std::string()
                   : "{wait " + std::to_string(us / 1000) + "." +
                         std::to_string(1000 + us % 1000).substr(1) + "ms}";
  };
  std::string script;
  Nanoseconds at = from;
  for (const Mark& m : marks) {
    const Nanoseconds down = m.start / 1000 * 1000;
    const Nanoseconds up = m.end / 1000 * 1000;
    script += wait(down - at) + "{down " + key + "}" + wait(up - down) + "{up " + key + "}";
    at = up;
  }
  return script;
}

std::vector<std::string> random_lines(const std::string& characters, int lines, int groups,
                                      std::uint32_t seed) {
  std::mt19937 random(seed);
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
