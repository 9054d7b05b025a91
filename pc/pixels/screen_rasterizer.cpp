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

TextColours text_colours(std::uint8_t attribute, bool monochrome) {
  if (!monochrome) {
    return {static_cast<std::uint8_t>(attribute & 0x0F),
            static_cast<std::uint8_t>((attribute >> 4) & 0x07), false};
  }
  // Monochrome: 70h is reverse video, foreground 0 is invisible, 1 underlines, bit 3 is bright.
  if ((attribute & 0x77) == 0x70) return {0, 7, false};
  if ((attribute & 0x77) == 0x00) return {0, 0, false};
  const bool bright = (attribute & 0x08) != 0;
  return {static_cast<std::uint8_t>(bright ? 15 : 7), 0, (attribute & 0x07) == 0x01};
}

void fill_rows(Frame& frame, int x0, int y_first, int y_last, std::uint32_t rgb) {
  for (int y = y_first; y <= y_last; ++y) {
    auto* row = &frame.pixels[static_cast<std::size_t>(y * frame.width + x0)];
    std::fill(row, row + kCellWidth, rgb);
  }
}

void draw_text(const VideoSnapshot& snap, const Cp437Font& font, BlinkPhase phase, Frame& frame,
               FrameTimers& timers) {
  const bool monochrome = snap.mode == 7;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < snap.columns; ++column) {
      const Cell& cell = snap.cell(row, column);
      const TextColours colours = text_colours(cell.attribute, monochrome);
      const bool blinking = (cell.attribute & 0x80) != 0;
      if (blinking && (!blank_character(cell.character) || colours.underline)) {
        timers.characters_blink = true;
      }
      const bool foreground_shown = !blinking || phase.characters_visible;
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
  }
  const CursorState& cursor = snap.cursor;
  if (!cursor.visible) return;
  timers.cursor_shown = true;
  if (!phase.cursor_visible) return;
  const int row = std::clamp(cursor.row, 0, kTextRows - 1);
  const int column = std::clamp(cursor.column, 0, snap.columns - 1);
  const Cell& under = snap.cell(row, column);
  const std::uint8_t colour = text_colours(under.attribute, monochrome).foreground;
  // A cursor over an invisible monochrome cell still shows, as on the adapter.
  const std::uint32_t rgb = cga_rgb(monochrome && colour == 0 ? 7 : colour);
  for (const CursorLines& lines : cursor_lines(cursor, monochrome)) {
    fill_rows(frame, column * kCellWidth, row * kTextCellHeight + lines.first,
              row * kTextCellHeight + lines.last, rgb);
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

Frame rasterize(const VideoSnapshot& snapshot, const Cp437Font& text_font, BlinkPhase phase,
                FrameTimers* timers) {
  Frame frame;
  FrameTimers local;
  if (snapshot.graphics()) {
    frame.width = snapshot.pixel_width;
    frame.height = snapshot.pixel_height;
    frame.pixels.assign(static_cast<std::size_t>(frame.width * frame.height), 0);
    draw_graphics(snapshot, frame);
  } else {
    frame.width = snapshot.columns * kCellWidth;
    frame.height = kTextRows * kTextCellHeight;
    frame.pixels.assign(static_cast<std::size_t>(frame.width * frame.height), 0);
    draw_text(snapshot, text_font, phase, frame, local);
  }
  frame.scale_x = kDisplayWidth / frame.width;
  frame.scale_y = kDisplayHeight / frame.height;
  if (timers != nullptr) *timers = local;
  return frame;
}

}  // namespace pc::pixels
