/*
 * Maps a path's extension to a sound file format and lists the known extensions as text, both from
 * one table, so an entry added there reaches the two alike.
 */
#include "pc/audio/sound_file_format.h"

#include <array>
#include <cctype>
#include <string_view>

namespace pc::audio {
namespace {

struct Named {
  std::string_view extension;
  SoundFileFormat format;
};

constexpr std::array<Named, 5> kExtensions = {{
    {".wav", SoundFileFormat::wav},
    {".flac", SoundFileFormat::flac},
    {".ogg", SoundFileFormat::ogg_vorbis},
    {".opus", SoundFileFormat::ogg_opus},
    {".mp3", SoundFileFormat::mp3},
}};

}  // namespace

std::optional<SoundFileFormat> sound_file_format_for(const std::string& path) {
  const auto dot = path.rfind('.');
  // A dot followed by a slash belongs to a directory: in "dir.wav/x" the file itself has no
  // extension.
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
  std::string extension = path.substr(dot);
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const Named& named : kExtensions) {
    if (extension == named.extension) return named.format;
  }
  return std::nullopt;
}

std::string sound_file_extensions() {
  std::string text;
  for (std::size_t i = 0; i < kExtensions.size(); ++i) {
    // With five entries, i = 4 gets " or " and 1 to 3 get ", ".
    if (i > 0) text += i + 1 == kExtensions.size() ? " or " : ", ";
    text += kExtensions[i].extension;
  }
  return text;
}

}  // namespace pc::audio
