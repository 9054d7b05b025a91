#pragma once

#include "copydrill/drill/character_table.h"
#include "copydrill/drill/round_state.h"
#include "copydrill/sound/music_player.h"
#include "copydrill/sound/variable_registry.h"

namespace copydrill {

// Texts of a character's music string.
inline constexpr std::string_view kMusicStart =
    "MBMLT=";  // background, legato, tempo from a variable
inline constexpr std::string_view kDashMusic = "L7;N50;P21;";
inline constexpr std::string_view kDotMusic = "L21;N50;P21;";

// Turns a drawn character into sound. The round's `tempo` and `music` are registered with the
// tone player's variables, so the strings name them instead of holding their values: the tempo
// is read each time a string is played.
class CharacterSending {
 public:
  CharacterSending(RoundState& round, VariableRegistry& variables, MusicPlayer& player);

  // Sets the round's `music` for the entry: "MBMLT=", the tempo reference, then one dash or
  // dot text per element.
  void build_character_music(const CharacterEntry& entry);
  // Plays "X" and a reference to `music`; returns while the notes still sound.
  void send_character();

 private:
  RoundState& round_;
  MusicPlayer& player_;
  const Variable tempo_;
  const Variable music_;
};

}  // namespace copydrill
