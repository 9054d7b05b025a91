/*
 * Looks characters and patterns up by index in two parallel tables, so an entry must hold the same
 * place in both.
 */
#include "senddrill/keying/morse_table.h"

namespace senddrill {

char character_of(std::string_view pattern) {
  for (std::size_t i = 0; i < kTeachingPatterns.size(); ++i) {
    if (kTeachingPatterns[i] == pattern) return kTeachingOrder[i];
  }
  // Read but not sent this way: pattern_of gives nothing for '/' and five elements for '-'.
  if (pattern == "-..-.") return '/';
  if (pattern == "-....-") return '-';
  return kUnknownCharacter;
}

std::string_view pattern_of(char character) {
  const char upper =
      character >= 'a' && character <= 'z' ? static_cast<char>(character - 32) : character;
  const std::size_t at = kTeachingOrder.find(upper);
  if (at == std::string_view::npos) return {};
  return kTeachingPatterns[at];
}

std::string_view characters_up_to_group(int group) {
  const int groups = group < 1 ? 1 : group > kGroupCount ? kGroupCount : group;
  // Group 2 gives the first ten characters; 0 is raised to 1 and gives five.
  return kTeachingOrder.substr(0, static_cast<std::size_t>(groups * kGroupSize));
}

}  // namespace senddrill
