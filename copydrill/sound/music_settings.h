#pragma once

namespace copydrill {

enum class Articulation { legato, normal, staccato };

// The player's settings: set at program start, then changed only by the strings played, each
// string inheriting them from the ones before.
struct MusicSettings {
  int tempo = 120;  // quarter notes per minute, 32 to 255
  int length = 4;   // default length: a note is 1/length of a whole note, 1 to 64
  int octave = 4;   // 0 to 6
  Articulation articulation = Articulation::normal;
  bool background = false;

  friend bool operator==(const MusicSettings&, const MusicSettings&) = default;
};

}  // namespace copydrill
