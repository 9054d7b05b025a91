#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "copydrill/sound/music_settings.h"

namespace copydrill {

// Frequencies in Hz of the twelve steps of the highest octave (6), C first: equal temperament
// with A at 7040 Hz, rounded.
inline constexpr std::array<int, 12> kNoteTable = {4186, 4435, 4699, 4978, 5274, 5588,
                                                   5920, 6272, 6645, 7040, 7459, 7902};

inline constexpr int kLowestOctave = 0;
inline constexpr int kHighestOctave = 6;
inline constexpr int kHighestNote = 84;

// Fast ticks of a note of 1/length of a whole note at `tempo`: floor(22200h / (tempo x length)).
std::uint32_t note_duration(int tempo, int length);

// The duration after `dots` dots, each adding half (rounded down); nothing when it passes 16 bits.
std::optional<std::uint16_t> dotted_duration(std::uint32_t duration, int dots);

// Frequency of a step (0 to 11) in an octave (0 to 6): the top octave's value halved per octave
// below it, rounded with halves up.
int step_frequency(int octave, int step);

// Frequency of note number 1 to 84 (note 1 is the C of octave 0).
int note_frequency(int note);

// The divisor of the 1193180 Hz timer clock that sounds `frequency`.
std::uint16_t tone_divisor(int frequency);

// A note's sounding part and its silent tail, by articulation.
struct NoteParts {
  std::uint16_t tone;
  std::uint16_t rest;  // 0: no rest
};
NoteParts articulate(Articulation articulation, std::uint16_t duration);

}  // namespace copydrill
