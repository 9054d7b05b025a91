#pragma once

#include <array>
#include <span>
#include <string_view>

#include "copydrill/console/base/text.h"
#include "copydrill/console/console.h"
#include "copydrill/title/title_animation.h"

namespace copydrill {

// One character of the drill: its Morse pattern ("0" a dot, "1" a dash, first element first,
// eight characters of which only the first `element_count` are sent) and how many elements are
// sent. An entry with no elements is never drawn.
struct CharacterEntry {
  Text pattern;
  Real element_count = 0;
};

// The characters "!" to "Z": entry i stands for the character with code i + 32.
inline constexpr int kCharacterTableSize = 58;
inline constexpr int kCharacterCodeOffset = '!' - 1;  // entry 1 is '!'

class CharacterTable {
 public:
  CharacterEntry& entry(int index) { return entries_.at(static_cast<std::size_t>(index)); }
  const CharacterEntry& entry(int index) const {
    return entries_.at(static_cast<std::size_t>(index));
  }

 private:
  std::array<CharacterEntry, kCharacterTableSize + 1> entries_{};  // slot 0 unused
};

// The character an entry stands for.
inline char character_of_entry(int index) {
  return static_cast<char>(index + kCharacterCodeOffset);
}

// The character records of the built-in data, entry 1 first: a quoted pattern, then the count.
std::span<const std::string_view> character_records();

// The whole built-in data: the title's vertex records, then the character records.
std::vector<Text> built_in_data_records();

// Reloads the table from the built-in data: back to the first item, over the title's vertex
// records (loaded again into the title, unchanged), then the 58 character records.
void load_character_table(CharacterTable& table, Console& console, TitleAnimation& title);

// Draws an entry with at least one element, every one equally likely.
int pick_character(const CharacterTable& table, Console& console);

}  // namespace copydrill
