#pragma once

#include <array>
#include <cstdint>

#include "pc/pixels/pc_palette.h"
#include "pc/video.h"

namespace pc::host {

// The terminal area the PC's screen takes: 25 rows of 80 cells, whatever the mode.
inline constexpr int kTerminalRows = 25;
inline constexpr int kTerminalColumns = 80;

// One terminal cell as it should look. Colours are the 16 CGA colours (0 black .. 15 white).
struct TerminalCell {
  char32_t glyph = U' ';
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool underline = false;    // the monochrome adapter's underline attribute
  bool transparent = false;  // leave what is there (the sixel image below the text layer)

  friend bool operator==(const TerminalCell&, const TerminalCell&) = default;
};

using TerminalGrid = std::array<TerminalCell, kTerminalRows * kTerminalColumns>;

inline TerminalCell& cell_at(TerminalGrid& grid, int row, int column) {
  return grid[static_cast<std::size_t>(row * kTerminalColumns + column)];
}
inline const TerminalCell& cell_at(const TerminalGrid& grid, int row, int column) {
  return grid[static_cast<std::size_t>(row * kTerminalColumns + column)];
}

struct ComposeOptions {
  bool blink_visible = true;  // blinking characters are in their visible half
  // The graphics screen is drawn as an image, which holds its text too: leave both out (every
  // cell transparent).
  bool pixels_elsewhere = false;
};

struct ComposedScreen {
  TerminalGrid grid;
  bool has_blinking = false;  // some visible cell blinks: the frame changes with the phase
  std::array<bool, kTerminalRows> row_blinks{};  // the same, row by row (text screens)
};

// What the terminal should show for a snapshot: text cells as their code-page-437 glyphs in
// their colours (40-column modes at double width: a glyph and a blank per PC cell); a graphics
// screen as braille cells of 4 x 8 pixels (320 wide; 8 x 8 at 640) in the colour most of a
// cell's lit pixels have, with the text layer over it (or nothing, see pixels_elsewhere).
ComposedScreen compose_screen(const VideoSnapshot& snapshot, const ComposeOptions& options);

// One row of a text screen, as compose_screen has it, into the row's 80 cells at `out`; true
// when a visible cell of it blinks.
bool compose_text_row(const VideoSnapshot& snapshot, const ComposeOptions& options, int row,
                      TerminalCell* out);

}  // namespace pc::host
