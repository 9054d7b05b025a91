#pragma once

#include <string>
#include <vector>

#include "senddrill/console/console.h"
#include "senddrill/keying/timing_analysis.h"

namespace senddrill {

inline constexpr int kStripHeadingRow = 6;
inline constexpr int kStripFirstRow = 7;
inline constexpr int kStripCharacters = 7;  // two rows each
inline constexpr int kBarColumn = 9;
inline constexpr int kBarColumns = 48;
inline constexpr int kColumnsPerUnit = 2;

// A character's elements as bars, two columns a unit of `wpm` from its first mark's start: a
// block for every column the key was down, '>' in the last column when it goes on past it.
std::string bars_of(const std::vector<Mark>& marks, double wpm);
// The ideal marks of `pattern` at `wpm`, from 0.
std::vector<Mark> ideal_marks(const std::string& pattern, double wpm);
// The figures' columns: dah/dot, element space, space after (a word space marked w), speed.
std::string figures_text(const CharacterTiming& timing);

// The timing strip of a line: each character's bars over its ideal's at the chosen speed, and
// its figures; at most kStripCharacters, and a line saying how many more there were.
void draw_timing_strip(Console& console, const std::vector<CharacterTiming>& line, double wpm);

}  // namespace senddrill
