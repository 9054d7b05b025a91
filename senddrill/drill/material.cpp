/*
 * Chooses the characters for a round by the kind of material, then draws its lines from them at
 * random; free sending gets only a name and a note.
 */
#include "senddrill/drill/material.h"

#include "senddrill/keying/morse_table.h"

namespace senddrill {

RoundMaterial draw_round(const SendSettings& settings, const std::string& weakest, WeakestFrom from,
                         std::mt19937& random) {
  RoundMaterial round;
  switch (settings.material) {
    case Material::free:
      round.name = "free";
      round.note = "Send what you like: each word is read and timed.";
      // Returns before the draw, as with no characters size() - 1 would wrap round.
      return round;
    case Material::weakest:
      round.name = "weakest";
      if (weakest.empty()) {
        round.characters = std::string(characters_up_to_group(1));
        round.note = "Nothing sent yet: group 1 until your weakest show.";
      } else {
        round.characters = weakest;
        round.note = from == WeakestFrom::history
                         ? "Your weakest characters, from your history: " + weakest
                         : "Your weakest characters, from your sending this session: " + weakest;
      }
      break;
    case Material::groups: {
      const std::string_view all = characters_up_to_group(settings.group);
      // The group itself stands at the end: with 15 characters and groups of five, substr(10)
      // leaves the last five.
      round.characters = settings.previous_groups
                             ? std::string(all)
                             : std::string(all.substr(all.size() - kGroupSize));
      // Group 1 has none before it, so it is not called groups 1-1.
      round.name = settings.previous_groups && settings.group > 1
                       ? "groups 1-" + std::to_string(settings.group)
                       : "group " + std::to_string(settings.group);
      break;
    }
  }
  // Both bounds are inclusive. Each draw is independent, so a character may come twice in a line.
  std::uniform_int_distribution<std::size_t> pick(0, round.characters.size() - 1);
  for (int l = 0; l < kLinesPerRound; ++l) {
    std::string line;
    for (int i = 0; i < kGroupSize; ++i) line += round.characters[pick(random)];
    round.lines.push_back(line);
  }
  return round;
}

}  // namespace senddrill
