#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pc::host {

// A complete sixel sequence (7-bit: Esc P ... Esc \) that draws an image of palette indices,
// one terminal pixel each, exactly `height` rows tall (no graphics new line after the last
// band). `palette` holds 0xRRGGBB colours; an index past it is drawn in the first.
std::string encode_sixel(const std::vector<std::uint8_t>& pixels, int width, int height,
                         const std::vector<std::uint32_t>& palette);

}  // namespace pc::host
