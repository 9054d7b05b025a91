#pragma once

#include <string_view>

#include "copydrill/sound/tone_player.h"
#include "copydrill/sound/variable_registry.h"

namespace copydrill {

// Runs music strings: turns their commands into tones and rests on the tone player, changing its
// settings as the commands say.
class MusicPlayer {
 public:
  MusicPlayer(TonePlayer& tones, const VariableRegistry& variables)
      : tones_(tones), variables_(variables) {}

  // Plays `music` from its first character to its end and returns when its last tone or rest
  // is queued (background) or started (foreground). A rejected string stops at the offending
  // command with FatalError; what was queued before it keeps playing.
  void play_music(std::string_view music);

 private:
  TonePlayer& tones_;
  const VariableRegistry& variables_;
};

}  // namespace copydrill
