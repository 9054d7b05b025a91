/*
 * Works out, one pixel at a time, what the display should look like, and counts where a picture
 * departs from it. Graphics modes look the pixel up in a palette; text modes find the cell under
 * the pixel, then choose its foreground or background from cursor, blink and glyph.
 * differing_pixels() maps each picture pixel back to display coordinates before asking.
 */
#include "pc/testing/display_picture.h"

namespace pc {
namespace {

// The PC's 16 colours.
constexpr std::uint32_t kColours[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                        0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                        0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

bool glyph_bit(const pixels::Cp437Font& font, int code, int x, int y) {
  return ((font.rows[static_cast<std::size_t>(code * font.height + y)] >> (7 - x)) & 1) != 0;
}

}  // namespace

std::uint32_t expected_display_pixel(const VideoSnapshot& s, const pixels::Cp437Font& font,
                                     BlinkPhase phase, int x, int y) {
  if (s.graphics()) {
    // The four-colour palettes of modes 4 and 5, and mode 6's two colours.
    const std::uint8_t palettes[3][4] = {{0, 11, 13, 15}, {0, 11, 12, 15}, {0, 15, 0, 15}};
    const auto& palette = palettes[s.mode - 4];
    return kColours[palette[s.pixel(x * s.pixel_width / 640, y / 2)]];
  }
  const int cell_width = 640 / s.columns;
  const int row = y / 16;
  const int column = x / cell_width;
  const int gy = y % 16;
  const Cell& cell = s.cell(row, column);
  const std::uint32_t fg = kColours[cell.attribute & 15];
  const std::uint32_t bg = kColours[(cell.attribute >> 4) & 7];
  // Tested before blinking, so the cursor shows even over a character that is hidden at the
  // moment.
  if (s.cursor.visible && phase.cursor_visible && s.cursor.row == row &&
      s.cursor.column == column && (gy == 13 || gy == 14)) {
    return fg;
  }
  const bool hidden = (cell.attribute & 0x80) != 0 && !phase.characters_visible;
  // Scales the offset in the cell to the glyph's 8 columns: with 40 columns a cell is 16 wide, and
  // offset 5 gives glyph column 2.
  const bool ink = glyph_bit(font, cell.character, (x % cell_width) * 8 / cell_width, gy);
  return !hidden && ink ? fg : bg;
}

int differing_pixels(const ShownFrame& shown, const pixels::Cp437Font& font) {
  int differing = 0;
  const ShownFrame::Picture& p = shown.picture;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      std::uint32_t want = 0;
      if (x >= p.display_x && x < p.display_x + p.display_width && y >= p.display_y &&
          y < p.display_y + p.display_height) {
        want = expected_display_pixel(shown.snapshot, font, shown.phase,
                                      (x - p.display_x) * 640 / p.display_width,
                                      (y - p.display_y) * 400 / p.display_height);
      }
      if (p.pixels[static_cast<std::size_t>(y * p.width + x)] != want) ++differing;
    }
  }
  return differing;
}

}  // namespace pc
