#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc::host {

// A complete sixel sequence (7-bit: Esc P ... Esc \) that draws an image of palette indices,
// each pixel repeated `scale` times across and down. `palette` holds 0xRRGGBB colours.
std::string encode_sixel(const std::vector<std::uint8_t>& pixels, int width, int height,
                         const std::vector<std::uint32_t>& palette, int scale);

}  // namespace pc::host
