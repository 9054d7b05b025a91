/*
 * Looks up fixed CGA colours: a colour number's RGB value, and the colour numbers a graphics
 * mode's pixels stand for.
 */
#include "pc/pixels/pc_palette.h"

namespace pc::pixels {
namespace {

constexpr std::array<std::uint32_t, 16> kCgaRgb = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

}  // namespace

std::uint32_t cga_rgb(std::uint8_t colour) {
  // Only the low four bits count, so 17 gives the same as 1.
  return kCgaRgb[colour & 15];
}

std::array<std::uint8_t, 4> graphics_palette(int mode) {
  if (mode == 6) return {0, 15, 0, 15};
  if (mode == 5) return {0, 11, 12, 15};
  return {0, 11, 13, 15};
}

}  // namespace pc::pixels
