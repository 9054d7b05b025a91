/*
 * Draws a timed line as pairs of rows, the learner's marks above and the ideal ones below. Both go
 * through bars_of at the same speed, so they share one scale and a long dash or a wide space shows
 * as a shift against the row beneath. Each character starts again at the left edge, so lateness
 * does not carry over from one to the next.
 */
#include "senddrill/drill/timing_strip.h"

#include <cmath>
#include <cstdio>

#include "senddrill/keying/morse_table.h"

namespace senddrill {
namespace {

constexpr char kBlock = '\xDB';  // code page 437's full block
constexpr int kFiguresColumn = 58;

// `value` in `width` columns, or a dash there without one.
std::string number(const std::optional<double>& value, int width) {
  char text[16];
  if (value) {
    std::snprintf(text, sizeof text, "%*.1f", width, *value);
  } else {
    std::snprintf(text, sizeof text, "%*s", width, "-");
  }
  return text;
}

}  // namespace

std::string bars_of(const std::vector<Mark>& marks, double wpm) {
  std::string bars(kBarColumns, ' ');
  if (marks.empty()) return bars;
  // Nanoseconds in a column: at 20 wpm a unit is 60 ms, so a column is 30 ms.
  const double column = 1.2e9 / wpm / kColumnsPerUnit;
  const Nanoseconds start = marks.front().start;
  // Rounds each edge from the start, not each length, so errors do not add up along the character.
  // At 20 wpm a mark from 120 to 300 ms fills columns 4 to 9.
  auto at = [&](Nanoseconds t) {
    return static_cast<long>(std::lround(static_cast<double>(t - start) / column));
  };
  for (const Mark& m : marks) {
    const long from = at(m.start);
    const long to = std::max(at(m.end), from + 1);  // a mark shows, however short
    for (long c = from; c < to && c < kBarColumns; ++c) bars[static_cast<std::size_t>(c)] = kBlock;
    // An end at exactly 48 just fills the last column; only a mark reaching further puts '>'
    // there.
    if (to > kBarColumns) bars.back() = '>';
  }
  return bars;
}

std::vector<Mark> ideal_marks(const std::string& pattern, double wpm) {
  const auto unit = static_cast<Nanoseconds>(std::llround(1.2e9 / wpm));
  std::vector<Mark> marks;
  Nanoseconds t = 0;
  for (const char e : pattern) {
    const Nanoseconds length = e == '-' ? 3 * unit : unit;
    marks.push_back({t, t + length});
    // One unit of space follows each element: "-." at 20 wpm gives marks at 0-180 and 240-300 ms.
    t += length + unit;
  }
  return marks;
}

std::string figures_text(const CharacterTiming& timing) {
  // The fields are 7, 5, 6 and 4 wide, 22 in all, to sit under the heading and end at column 80; a
  // change of width here needs the heading changed too.
  std::string text = number(timing.ratio, 7) + number(timing.element_space, 5);
  if (timing.space_after) {
    char space[16];
    std::snprintf(space, sizeof space, timing.word_after ? " w%4.1f" : "  %4.1f",
                  *timing.space_after);
    text += space;
  } else {
    text += "     -";
  }
  char speed[16];
  std::snprintf(speed, sizeof speed, "%4.0f", timing.wpm);
  return text + speed;
}

void draw_timing_strip(Console& console, const std::vector<CharacterTiming>& line, double wpm) {
  console.clear_rows(kStripHeadingRow, kStripFirstRow + 2 * kStripCharacters);
  char heading[96];
  std::snprintf(heading, sizeof heading,
                "TIMING at %.0f wpm, %d columns a unit; figures in your dots", wpm,
                kColumnsPerUnit);
  console.write(kStripHeadingRow, 0, heading, colour::kHeading);
  console.write(kStripHeadingRow, kFiguresColumn, "DAH/DOT ELEM SPACE WPM", colour::kHeading);
  int row = kStripFirstRow;
  int shown = 0;
  for (const CharacterTiming& c : line) {
    // Reached only when a further character is waiting, so a line of exactly 7 gets no message and
    // a line of 9 says "... and 2 more".
    if (shown == kStripCharacters) {
      const std::string more =
          "... and " + std::to_string(line.size() - kStripCharacters) + " more";
      console.write(row, 0, more, colour::kText);
      break;
    }
    ++shown;
    // Without a target, as in free sending, there is nothing to be wrong against, so the marks
    // take the right colour.
    const std::uint8_t mark_colour = c.right() || c.target == 0 ? colour::kRight : colour::kWrong;
    const char shown_as = c.read == 0 ? '_' : c.read;
    console.write(row, 0, std::string(1, shown_as), mark_colour);
    console.write(row, 2, c.pattern, colour::kText);
    console.write(row, kBarColumn, bars_of(c.marks, wpm), mark_colour);
    if (c.read != 0) console.write(row, kFiguresColumn, figures_text(c), colour::kFigures);
    // With no target the ideal is that of the pattern actually keyed, so the learner still has a
    // row to compare with.
    const std::string ideal(c.target != 0 ? pattern_of(c.target) : std::string_view(c.pattern));
    if (c.target != 0) console.write(row + 1, 0, std::string(1, c.target), colour::kIdeal);
    console.write(row + 1, 2, ideal, colour::kIdeal);
    console.write(row + 1, kBarColumn, bars_of(ideal_marks(ideal, wpm), wpm), colour::kIdeal);
    row += 2;
  }
}

}  // namespace senddrill
