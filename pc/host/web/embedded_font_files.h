#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::host::web {

// A console font file as the build embedded it, uncompressed.
struct EmbeddedFontFile {
  const char* name;
  const std::uint8_t* bytes;
  std::size_t size;
};

extern const EmbeddedFontFile kEmbeddedFontFiles[];
extern const std::size_t kEmbeddedFontFileCount;

}  // namespace pc::host::web
