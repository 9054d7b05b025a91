#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// The bytes of the console font the build takes in (see pc/CMakeLists.txt).
extern const std::uint8_t kEmbeddedFont[];
extern const std::size_t kEmbeddedFontSize;

}  // namespace pc
