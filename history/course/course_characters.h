#pragma once

#include <string_view>

namespace history::course {

// The 44 characters copydrill draws, in the order the course brings them in: the group
// trainer's teaching order, keeping the characters copydrill draws (its comma and hyphen are
// not), then copydrill's other characters in its own order.
inline constexpr std::string_view kCourseOrder = ".EJIQ?TYAZRCSO58NDP62XHF49MGU70KBL31VW!\"'/;=";
inline constexpr int kCourseSize = static_cast<int>(kCourseOrder.size());

// The character's place in the course order, from 0; -1 for a character copydrill never draws.
int course_place(char character);
bool in_course(char character);

// Its Morse pattern as copydrill sends it, first element first ('.' a dot, '-' a dash); empty
// for a character copydrill never draws. The exclamation mark has the comma's pattern.
std::string_view pattern_of(char character);

// The course character a key read in the answer loop stands for (a letter in either case is
// its capital), or 0 when it stands for none: a control key, an extended key (256 + scan
// code), a character copydrill never draws.
char course_character_of_key(int code);

// Answer passes of 10 ms that copydrill sounds a character for at `tempo`, its last silence
// included: each element a note of length 21 (a dot) or 7 (a dash) and a rest of length 21,
// timed as its tone player times them (floor(139776 / (tempo x length)) counts of 2048 / 1193180
// s, the tempo rounded to a whole number). 0 for a character copydrill never draws.
int sound_passes(char character, double tempo);

}  // namespace history::course
