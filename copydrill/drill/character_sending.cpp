/*
 * Builds a character's music as text and plays it through a second, short string that only refers
 * to it, so a repeat needs no rebuilding.
 */
#include "copydrill/drill/character_sending.h"

namespace copydrill {

CharacterSending::CharacterSending(RoundState& round, VariableRegistry& variables,
                                   MusicPlayer& player)
    : round_(round),
      player_(player),
      tempo_(variables.add(round.tempo)),
      music_(variables.add(round.music)) {}

void CharacterSending::build_character_music(const CharacterEntry& entry) {
  Text music(kMusicStart);
  music += make_reference(tempo_);
  for (int j = 1; static_cast<Real>(j) <= entry.element_count; ++j) {
    // A pattern shorter than the count gives dots for the missing elements instead of reading past
    // its end.
    const bool dash = static_cast<std::size_t>(j) <= entry.pattern.size() &&
                      entry.pattern[static_cast<std::size_t>(j - 1)] == '1';
    music += dash ? kDashMusic : kDotMusic;
  }
  round_.music = std::move(music);
}

void CharacterSending::send_character() {
  Text call(1, 'X');
  call += make_reference(music_);
  player_.play_music(call);
}

}  // namespace copydrill
