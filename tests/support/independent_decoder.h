#pragma once

#include <string>

namespace proof {

// Morse heard by Debian's multimon-ng, which knows nothing of this code.
bool independent_decoder_available();

// What multimon-ng hears in a WAV file, blanks dropped. It decodes at 22050 Hz (sox resamples);
// its automatic timing wanders at the higher speeds, so it is told the dot length.
std::string decode_independently(const std::string& wav_path, int dot_ms);

// The international code's reading of a text the trainers send: their hyphen is keyed "-...-",
// which decodes as "="; blanks dropped.
std::string as_decoded(const std::string& text);

}  // namespace proof
