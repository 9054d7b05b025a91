/*
 * Turns a snapshot of the PC's video state into a fixed 80 x 25 grid of terminal cells. Text
 * screens are built a row at a time by compose_text_row, which can also be called by itself to
 * refresh one row without composing the rest. Graphics screens are first reduced to braille cells,
 * then non-blank characters replace the cells they cover. Nothing is kept between calls, so the
 * result depends on the snapshot and options alone.
 */
#include "pc/host/terminal/screen_composer.h"

#include "pc/cp437.h"

namespace pc::host {
namespace {

// A text attribute as colours on the colour adapter or the monochrome one.
TerminalCell text_cell(std::uint8_t character, std::uint8_t attribute, bool monochrome) {
  TerminalCell cell;
  cell.glyph = cp437_to_unicode(character);
  if (!monochrome) {
    cell.foreground = attribute & 0x0F;
    // Three bits only: bit 7 means blink and is left to compose_text_row. Attribute 9Eh gives
    // foreground 14 on background 1.
    cell.background = (attribute >> 4) & 0x07;
    return cell;
  }
  // Monochrome: 70h is reverse video, foreground 0 is invisible, 1 underlines, bit 3 is bright.
  const bool reverse = (attribute & 0x77) == 0x70;
  const bool invisible = (attribute & 0x77) == 0x00;
  const bool bright = (attribute & 0x08) != 0;
  if (reverse) {
    cell.foreground = 0;
    cell.background = 7;
  } else {
    cell.foreground = invisible ? 0 : (bright ? 15 : 7);
    cell.background = 0;
    cell.underline = (attribute & 0x07) == 0x01;
  }
  return cell;
}

bool blank_character(std::uint8_t c) {
  return c == ' ' || c == 0 || c == 0xFF;
}

void compose_text(const VideoSnapshot& snap, const ComposeOptions& options, ComposedScreen& out) {
  for (int row = 0; row < kTextRows; ++row) {
    const bool blinks = compose_text_row(snap, options, row, &cell_at(out.grid, row, 0));
    out.row_blinks[static_cast<std::size_t>(row)] = blinks;
    if (blinks) out.has_blinking = true;
  }
}

// The braille glyph and colour of one terminal cell of the graphics screen.
TerminalCell braille_cell(const VideoSnapshot& snap, int row, int column,
                          const std::array<std::uint8_t, 4>& palette) {
  // Braille dots by column and row within the cell (2 x 4), as Unicode numbers them.
  static constexpr std::uint8_t kDotBits[4][2] = {
      {0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
  const int cell_width = snap.pixel_width / kTerminalColumns;  // 4 or 8
  const int dot_width = cell_width / 2;
  const int x0 = column * cell_width;
  const int y0 = row * 8;
  // Indexed by pixel colour; entry 0 stays zero because unlit pixels are not counted.
  std::array<int, 4> lit_count{};
  std::uint8_t dots = 0;
  for (int dy = 0; dy < 4; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      bool lit = false;
      for (int y = y0 + dy * 2; y < y0 + dy * 2 + 2; ++y) {
        for (int x = x0 + dx * dot_width; x < x0 + (dx + 1) * dot_width; ++x) {
          const std::uint8_t colour = snap.pixel(x, y) & 3;
          if (colour != 0) {
            lit = true;
            ++lit_count[colour];
          }
        }
      }
      // One lit pixel is enough for a dot, so thin lines survive. A dot stands for 2 x 2 pixels at
      // 320 wide and 4 x 2 at 640.
      if (lit) dots |= kDotBits[dy][dx];
    }
  }
  TerminalCell cell;
  cell.background = palette[0];
  if (dots == 0) {
    cell.glyph = U' ';
    cell.foreground = palette[0];
    return cell;
  }
  // A cell has one foreground, so the commonest lit colour wins; on a tie the strict comparison
  // keeps the lower number. Counts of 1, 2 and 0 for colours 1 to 3 pick colour 2.
  std::size_t best = 1;
  for (std::size_t c = 2; c < 4; ++c) {
    if (lit_count[c] > lit_count[best]) best = c;
  }
  cell.glyph = static_cast<char32_t>(0x2800 + dots);
  cell.foreground = palette[best];
  return cell;
}

// Blink flags keep their false defaults here, as the colour mask drops attribute bit 7.
void compose_graphics(const VideoSnapshot& snap, const ComposeOptions& options,
                      ComposedScreen& out) {
  const auto palette = pixels::graphics_palette(snap.mode);
  const std::uint8_t colour_mask = snap.mode == 6 ? 1 : 3;
  if (options.pixels_elsewhere) {
    // The image is the whole screen, its text among its pixels as on the PC.
    TerminalCell transparent;
    transparent.transparent = true;
    out.grid.fill(transparent);
    return;
  }
  for (int row = 0; row < kTerminalRows; ++row) {
    for (int column = 0; column < kTerminalColumns; ++column) {
      cell_at(out.grid, row, column) = braille_cell(snap, row, column, palette);
    }
  }
  // The text layer: characters in the colour their attribute names, over the pixels.
  const int scale = snap.columns == 40 ? 2 : 1;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < snap.columns; ++column) {
      const Cell& pc_cell = snap.cell(row, column);
      // Skipping blanks lets the braille drawn above show through.
      if (blank_character(pc_cell.character)) continue;
      TerminalCell cell;
      cell.glyph = cp437_to_unicode(pc_cell.character);
      cell.foreground = palette[pc_cell.attribute & colour_mask];
      cell.background = palette[0];
      cell_at(out.grid, row, column * scale) = cell;
      // The right half is overwritten too, or braille would remain beside the glyph: PC column 39
      // fills terminal columns 78 and 79.
      if (scale == 2) {
        cell.glyph = U' ';
        cell_at(out.grid, row, column * scale + 1) = cell;
      }
    }
  }
}

}  // namespace

bool compose_text_row(const VideoSnapshot& snap, const ComposeOptions& options, int row,
                      TerminalCell* out) {
  const bool monochrome = snap.mode == 7;
  const int scale = snap.columns == 40 ? 2 : 1;
  bool blinking = false;
  for (int column = 0; column < snap.columns; ++column) {
    const Cell& pc_cell = snap.cell(row, column);
    TerminalCell cell = text_cell(pc_cell.character, pc_cell.attribute, monochrome);
    if ((pc_cell.attribute & 0x80) != 0) {
      // A blank without underline looks alike in both phases and needs no redraw. The test comes
      // before the glyph is hidden, so the row is reported as blinking in either phase.
      if (!blank_character(pc_cell.character) || cell.underline) blinking = true;
      // Only the glyph and underline vanish; the background colour stays.
      if (!options.blink_visible) {
        cell.glyph = U' ';
        cell.underline = false;
      }
    }
    out[column * scale] = cell;
    if (scale == 2) {
      // Copied after the blink step, so both halves share the same colours.
      TerminalCell filler = cell;
      filler.glyph = U' ';
      filler.underline = false;
      out[column * scale + 1] = filler;
    }
  }
  return blinking;
}

ComposedScreen compose_screen(const VideoSnapshot& snapshot, const ComposeOptions& options) {
  ComposedScreen out;
  if (snapshot.graphics()) {
    compose_graphics(snapshot, options, out);
  } else {
    compose_text(snapshot, options, out);
  }
  return out;
}

}  // namespace pc::host
