#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace senddrill {

// The 40 characters in the suite's teaching order, eight groups of five, each with its dots and
// dashes as the suite sends them (the hyphen with five elements, -...-).
inline constexpr std::string_view kTeachingOrder = ".EJIQ?TYAZ,RCSO58NDP62XHF49MGU70KBL-31VW";
inline constexpr int kGroupCount = 8;
inline constexpr int kGroupSize = 5;
static_assert(kTeachingOrder.size() == kGroupCount * kGroupSize);

inline constexpr std::array<std::string_view, 40> kTeachingPatterns = {
    ".-.-.-", ".",     ".---", "..",   "--.-", "..--..", "-",     "-.--",  ".-",   "--..",
    "--..--", ".-.",   "-.-.", "...",  "---",  ".....",  "---..", "-.",    "-..",  ".--.",
    "-....",  "..---", "-..-", "....", "..-.", "....-",  "----.", "--",    "--.",  "..-",
    "--...",  "-----", "-.-",  "-...", ".-..", "-...-",  "...--", ".----", "...-", ".--",
};

// What a pattern the table does not know reads as.
inline constexpr char kUnknownCharacter = '*';

// The character a pattern of dots and dashes reads as: the teaching set's, the slash, and the
// hyphen keyed with six elements as well; kUnknownCharacter for any other.
char character_of(std::string_view pattern);
// The pattern a character of the teaching set is sent with (small letters as capitals); empty
// for any other.
std::string_view pattern_of(char character);
// The characters of groups 1 to `group` (1 to 8), in teaching order.
std::string_view characters_up_to_group(int group);

}  // namespace senddrill
