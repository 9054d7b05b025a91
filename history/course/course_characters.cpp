/*
 * Looks up a character's place in the course, its Morse pattern and the time its sound takes, and
 * turns key codes into course characters. The functions keep no state, and a character outside the
 * course yields -1, false, an empty pattern or 0 rather than an error.
 */
#include "history/course/course_characters.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace history::course {
namespace {

constexpr std::array<std::pair<char, std::string_view>, 44> kPatterns{{
    {'!', "--..--"}, {'"', ".-..-."}, {'\'', ".----."}, {'.', ".-.-.-"}, {'/', "-..-."},
    {'0', "-----"},  {'1', ".----"},  {'2', "..---"},   {'3', "...--"},  {'4', "....-"},
    {'5', "....."},  {'6', "-...."},  {'7', "--..."},   {'8', "---.."},  {'9', "----."},
    {';', "-.-.-."}, {'=', "-...-"},  {'?', "..--.."},  {'A', ".-"},     {'B', "-..."},
    {'C', "-.-."},   {'D', "-.."},    {'E', "."},       {'F', "..-."},   {'G', "--."},
    {'H', "...."},   {'I', ".."},     {'J', ".---"},    {'K', "-.-"},    {'L', ".-.."},
    {'M', "--"},     {'N', "-."},     {'O', "---"},     {'P', ".--."},   {'Q', "--.-"},
    {'R', ".-."},    {'S', "..."},    {'T', "-"},       {'U', "..-"},    {'V', "...-"},
    {'W', ".--"},    {'X', "-..-"},   {'Y', "-.--"},    {'Z', "--.."},
}};

// The tone player's duration rule and its clock.
constexpr std::int64_t kWholeNoteTicks = 0x22200;
constexpr double kTickSeconds = 2048.0 / 1193180.0;
constexpr double kPassSeconds = 0.01;
// Lengths are divisors, so the dot's larger number makes the shorter sound.
constexpr std::int64_t kDotLength = 21;
constexpr std::int64_t kDashLength = 7;

}  // namespace

int course_place(char character) {
  const std::size_t at = kCourseOrder.find(character);
  return at == std::string_view::npos || character == '\0' ? -1 : static_cast<int>(at);
}

bool in_course(char character) {
  return course_place(character) >= 0;
}

std::string_view pattern_of(char character) {
  for (const auto& [c, pattern] : kPatterns) {
    // The view points at a string literal, so it stays valid after the call.
    if (c == character) return pattern;
  }
  return {};
}

char course_character_of_key(int code) {
  // Checked before narrowing: code 323 cut to a byte would be 67, the letter C.
  if (code < 0 || code > 255) return 0;
  char character = static_cast<char>(code);
  if (character >= 'a' && character <= 'z') character = static_cast<char>(character - 'a' + 'A');
  return in_course(character) ? character : 0;
}

int sound_passes(char character, double tempo) {
  const std::string_view pattern = pattern_of(character);
  const std::int64_t whole = std::llround(tempo);
  // A tempo that rounds to 0 must stop here, since the divisions below use it.
  if (pattern.empty() || whole <= 0) return 0;
  const std::int64_t dot = kWholeNoteTicks / (whole * kDotLength);
  const std::int64_t dash = kWholeNoteTicks / (whole * kDashLength);
  std::int64_t ticks = 0;
  // For A at tempo 180 the dot adds 36 + 36 and the dash 110 + 36, 218 ticks in all, or 37 passes
  // after the one rounding at the end.
  for (const char element : pattern) ticks += (element == '-' ? dash : dot) + dot;
  return static_cast<int>(std::lround(static_cast<double>(ticks) * kTickSeconds / kPassSeconds));
}

}  // namespace history::course
