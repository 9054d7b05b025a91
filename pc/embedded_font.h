#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

// The bytes of the two console fonts the graphics modes' characters are assembled from (see
// pc/CMakeLists.txt): an 8 x 8 font with a Unicode table, and an 8 x 8 font in code page 865
// order without one.
extern const std::uint8_t kGraphicsFontNamed[];
extern const std::size_t kGraphicsFontNamedSize;
extern const std::uint8_t kGraphicsFontCp865[];
extern const std::size_t kGraphicsFontCp865Size;

}  // namespace pc
