/*
 * Turns a video snapshot into RGB pixels, repainting only what differs from the previous draw
 * where it can. ScreenRasterizer::draw sizes the frame, decides whether everything is stale, then
 * either converts the graphics pixels or walks the text cells and lays the cursor on top last. The
 * text cells, cursor, blink phase and font address it saves at the end are what the next call
 * compares with, so they must be updated after the comparisons. rasterize takes the same path with
 * a fresh object, which forces a full draw.
 */
#include "pc/pixels/screen_rasterizer.h"

#include <algorithm>

#include "pc/pixels/pc_palette.h"

namespace pc::pixels {
namespace {

constexpr int kTextCellHeight = 16;
constexpr int kCellWidth = 8;
constexpr int kUnderlineLine = 14;  // of a 16-line cell, as the VGA places it in mode 7

bool blank_character(std::uint8_t c) {
  return c == ' ' || c == 0 || c == 0xFF;
}

struct TextColours {
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  bool underline = false;
};

// In colour modes bit 7 is left out of the background because it means blink: CFh gives foreground
// 15 on background 4.
TextColours text_colours(std::uint8_t attribute, bool monochrome) {
  if (!monochrome) {
    return {static_cast<std::uint8_t>(attribute & 0x0F),
            static_cast<std::uint8_t>((attribute >> 4) & 0x07), false};
  }
  // Monochrome: 70h is reverse video, foreground 0 is invisible, 1 underlines, bit 3 is bright.
  if ((attribute & 0x77) == 0x70) return {0, 7, false};
  // The mask ignores bright and blink, so 08h and 80h are as invisible as 00h.
  if ((attribute & 0x77) == 0x00) return {0, 0, false};
  const bool bright = (attribute & 0x08) != 0;
  return {static_cast<std::uint8_t>(bright ? 15 : 7), 0, (attribute & 0x07) == 0x01};
}

// Both row bounds are inclusive and nothing is checked here, so the caller must pass lines inside
// the frame.
void fill_rows(Frame& frame, int x0, int y_first, int y_last, std::uint32_t rgb) {
  for (int y = y_first; y <= y_last; ++y) {
    auto* row = &frame.pixels[static_cast<std::size_t>(y * frame.width + x0)];
    std::fill(row, row + kCellWidth, rgb);
  }
}

// Writes all 128 pixels of the cell, background included, and so also erases a cursor drawn there
// earlier.
void draw_cell(const VideoSnapshot& snap, const Cp437Font& font, BlinkPhase phase, Frame& frame,
               int row, int column) {
  const Cell& cell = snap.cell(row, column);
  const TextColours colours = text_colours(cell.attribute, snap.mode == 7);
  const bool foreground_shown = (cell.attribute & 0x80) == 0 || phase.characters_visible;
  const std::uint32_t fg = cga_rgb(colours.foreground);
  const std::uint32_t bg = cga_rgb(colours.background);
  const int x0 = column * kCellWidth;
  const int y0 = row * kTextCellHeight;
  for (int y = 0; y < kTextCellHeight; ++y) {
    const bool underline = colours.underline && y == kUnderlineLine;
    auto* out = &frame.pixels[static_cast<std::size_t>((y0 + y) * frame.width + x0)];
    for (int x = 0; x < kCellWidth; ++x) {
      const bool lit = foreground_shown && (underline || font.pixel(cell.character, x, y));
      out[x] = lit ? fg : bg;
    }
  }
}

// An underlined blank still counts, since its underline goes off with the foreground: a space with
// 81h blinks in mode 7, one with 8Fh does not.
bool blinks_visibly(const VideoSnapshot& snap, const Cell& cell) {
  return (cell.attribute & 0x80) != 0 && (!blank_character(cell.character) ||
                                          text_colours(cell.attribute, snap.mode == 7).underline);
}

// The cell the cursor is drawn in, and whether it shows at `phase`.
struct CursorCell {
  int row = 0;
  int column = 0;
  bool shown = false;
};

// Clamping keeps the later cell and pixel indexing in bounds for a cursor placed off the screen;
// it needs at least one column.
CursorCell cursor_cell(const VideoSnapshot& snap, BlinkPhase phase) {
  return {std::clamp(snap.cursor.row, 0, kTextRows - 1),
          std::clamp(snap.cursor.column, 0, snap.columns - 1),
          snap.cursor.visible && phase.cursor_visible};
}

// Must run after draw_cell on the same cell, which would otherwise paint over it. The colour
// ignores the character blink, so the cursor stays visible while a blinking character is hidden.
void draw_cursor(const VideoSnapshot& snap, const CursorCell& at, Frame& frame) {
  const bool monochrome = snap.mode == 7;
  const Cell& under = snap.cell(at.row, at.column);
  const std::uint8_t colour = text_colours(under.attribute, monochrome).foreground;
  // A cursor over an invisible monochrome cell still shows, as on the adapter.
  const std::uint32_t rgb = cga_rgb(monochrome && colour == 0 ? 7 : colour);
  for (const CursorLines& lines : cursor_lines(snap.cursor, monochrome)) {
    fill_rows(frame, at.column * kCellWidth, at.row * kTextCellHeight + lines.first,
              at.row * kTextCellHeight + lines.last, rgb);
  }
}

void draw_graphics(const VideoSnapshot& snap, Frame& frame) {
  const auto palette = graphics_palette(snap.mode);
  std::array<std::uint32_t, 4> rgb{};
  for (std::size_t i = 0; i < 4; ++i) rgb[i] = cga_rgb(palette[i]);
  for (std::size_t i = 0; i < frame.pixels.size(); ++i) frame.pixels[i] = rgb[snap.pixels[i] & 3];
}

}  // namespace

std::vector<CursorLines> cursor_lines(const CursorState& cursor, bool monochrome) {
  // The VGA's cursor emulation: lines of an 8-line cell map to 0, 3, 5, ... of a 16-line one so
  // that the default 6-7 is 13-14; monochrome lines (14 a cell) move down by two.
  const auto map = [monochrome](int line) {
    if (monochrome) return std::clamp(line + 2, 0, kTextCellHeight - 1);
    if (line <= 0) return 0;
    return std::clamp(line * 2 + 1, 0, kTextCellHeight - 1);
  };
  const int last_line = monochrome ? 13 : 7;
  const int start = std::clamp(cursor.start_line, 0, 31);
  const int end = std::clamp(cursor.end_line, 0, 31);
  if (start > last_line) return {};  // a shape below the cell hides the cursor
  if (start <= end) {
    const int first = map(start);
    const int last = end >= last_line ? (monochrome ? 15 : 14) : std::max(first, map(end + 1) - 1);
    return {{first, std::max(first, last)}};
  }
  return {{0, std::max(0, map(end + 1) - 1)}, {map(start), kTextCellHeight - 1}};
}

std::optional<FrameRect> ScreenRasterizer::draw(const VideoSnapshot& snapshot,
                                                const Cp437Font& text_font, BlinkPhase phase,
                                                FrameTimers* timers) {
  FrameTimers local;
  const bool graphics = snapshot.graphics();
  const int width = graphics ? snapshot.pixel_width : snapshot.columns * kCellWidth;
  const int height = graphics ? snapshot.pixel_height : kTextRows * kTextCellHeight;
  // A previous graphics draw forces a full one because it saved no cells to compare with. The mode
  // counts even at equal size, as mode 7 reads attributes differently. The font is compared by
  // address, not by contents.
  const bool everything = !drawn_ || graphics || last_.graphics() || snapshot.mode != last_.mode ||
                          width != frame_.width || height != frame_.height || &text_font != font_;
  if (everything) {
    frame_.width = width;
    frame_.height = height;
    frame_.pixels.assign(static_cast<std::size_t>(width * height), 0);
    frame_.scale_x = kDisplayWidth / width;
    frame_.scale_y = kDisplayHeight / height;
  }
  std::optional<FrameRect> changed;
  if (graphics) {
    draw_graphics(snapshot, frame_);
    changed = FrameRect{0, 0, width, height};
  } else {
    local.cursor_shown = snapshot.cursor.visible;
    const CursorCell cursor = cursor_cell(snapshot, phase);
    // Computed from the saved snapshot and phase, this is where the cursor stands in the frame
    // now; that cell needs repainting to remove it.
    const CursorCell before = drawn_ ? cursor_cell(last_, phase_) : CursorCell{};
    const bool cursor_moved =
        !drawn_ || snapshot.cursor != last_.cursor || cursor.shown != before.shown;
    const bool blink_turned = phase.characters_visible != phase_.characters_visible;
    // Starts as an empty box that each repainted cell widens; row1 still at -1 means nothing was
    // drawn.
    int row0 = kTextRows, column0 = snapshot.columns, row1 = -1, column1 = -1;
    bool cursor_cell_drawn = false;
    for (int row = 0; row < kTextRows; ++row) {
      for (int column = 0; column < snapshot.columns; ++column) {
        const Cell& cell = snapshot.cell(row, column);
        const bool blinks = blinks_visibly(snapshot, cell);
        // Gathered before the skip below, so that unchanged cells still report their blinking.
        local.characters_blink = local.characters_blink || blinks;
        const bool under_cursor = (row == cursor.row && column == cursor.column) ||
                                  (row == before.row && column == before.column);
        // `everything` is tested first because last_ may hold no cells, or cells of another width.
        if (!everything && cell == last_.cell(row, column) && !(blinks && blink_turned) &&
            !(under_cursor && cursor_moved)) {
          continue;
        }
        draw_cell(snapshot, text_font, phase, frame_, row, column);
        if (row == cursor.row && column == cursor.column) cursor_cell_drawn = true;
        row0 = std::min(row0, row);
        row1 = std::max(row1, row);
        column0 = std::min(column0, column);
        column1 = std::max(column1, column);
      }
    }
    // If the cell was skipped, the cursor painted by an earlier draw is still intact in the frame.
    if (cursor.shown && cursor_cell_drawn) draw_cursor(snapshot, cursor, frame_);
    if (row1 >= 0) {
      // One box around all repainted cells, so it can take in unchanged ones between them.
      changed =
          FrameRect{column0 * kCellWidth, row0 * kTextCellHeight,
                    (column1 - column0 + 1) * kCellWidth, (row1 - row0 + 1) * kTextCellHeight};
    }
    last_.cells = snapshot.cells;
    last_.cursor = snapshot.cursor;
  }
  last_.mode = snapshot.mode;
  last_.columns = snapshot.columns;
  last_.pixel_width = snapshot.pixel_width;  // only whether it was a graphics mode
  drawn_ = true;
  font_ = &text_font;
  phase_ = phase;
  if (timers != nullptr) *timers = local;
  if (everything) return FrameRect{0, 0, width, height};
  return changed;
}

Frame rasterize(const VideoSnapshot& snapshot, const Cp437Font& text_font, BlinkPhase phase,
                FrameTimers* timers) {
  ScreenRasterizer rasterizer;
  rasterizer.draw(snapshot, text_font, phase, timers);
  return rasterizer.frame();
}

}  // namespace pc::pixels
