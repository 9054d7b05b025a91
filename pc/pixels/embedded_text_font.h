#pragma once

#include <cstddef>
#include <cstdint>

namespace pc::pixels {

// The bytes of the text modes' console font the build takes in (see pc/host/CMakeLists.txt).
extern const std::uint8_t kEmbeddedTextFont[];
extern const std::size_t kEmbeddedTextFontSize;

}  // namespace pc::pixels
