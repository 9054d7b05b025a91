#pragma once

#include <optional>
#include <string>

namespace pc::audio {

// The sound file formats the programs write, all 48 kHz mono.
enum class SoundFileFormat { wav, flac, ogg_vorbis, ogg_opus, mp3 };

// The format a file name asks for by its extension (.wav .flac .ogg .opus .mp3, any case).
std::optional<SoundFileFormat> sound_file_format_for(const std::string& path);

// The extensions sound_file_format_for() knows, as "a, b or c".
std::string sound_file_extensions();

}  // namespace pc::audio
