#pragma once

#include <array>
#include <cstdint>

namespace pc::pixels {

// 24-bit colour (0xRRGGBB) of a CGA colour number, 0 black .. 15 white.
std::uint32_t cga_rgb(std::uint8_t colour);

// The CGA colour of each pixel colour number of a graphics mode (4: cyan, magenta, white;
// 5: cyan, red, white; 6: white).
std::array<std::uint8_t, 4> graphics_palette(int mode);

}  // namespace pc::pixels
