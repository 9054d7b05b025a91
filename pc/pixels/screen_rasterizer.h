#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pc/blink_phase.h"
#include "pc/machine_time.h"
#include "pc/pixels/cp437_font.h"
#include "pc/pixels/frame_rect.h"
#include "pc/video.h"

namespace pc::pixels {

// The screen as the PC's display adapter draws it, in 0xRRGGBB pixels at the mode's own
// resolution: 80-column text 640 x 400 (8 x 16 cells), 40-column text 320 x 400, the
// four-colour graphics modes 320 x 200 and mode 6 640 x 200 (their characters are in their
// pixels). `scale_x` and `scale_y` bring every mode to the same 640 x 400 display.
struct Frame {
  int width = 0;
  int height = 0;
  int scale_x = 1;
  int scale_y = 1;
  std::vector<std::uint32_t> pixels;  // row-major

  std::uint32_t at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

inline constexpr int kDisplayWidth = 640;
inline constexpr int kDisplayHeight = 400;

// Draws a snapshot. Text modes: each cell's glyph in its attribute's foreground over its
// background (bit 7 blinks the foreground), the cursor as the scan lines of its shape in the
// foreground colour of its cell, blinking. Mode 7: the monochrome adapter's attributes (reverse,
// underline, bright, invisible). Graphics modes: each pixel in the mode's palette; the PC shows
// no cursor there. `text_font` is 8 x 16 (text_mode_font() on the PC).
Frame rasterize(const VideoSnapshot& snapshot, const Cp437Font& text_font, BlinkPhase phase,
                FrameTimers* timers = nullptr);

// The same drawing kept from frame to frame: only the text cells whose look changed since the
// last draw are drawn again (their character or attribute, a blink of theirs, the cursor coming
// or going on them), so that a blinking cursor costs one cell a blink. A new mode, width or
// font, and the graphics modes, draw everything.
class ScreenRasterizer {
 public:
  // Brings the frame to `snapshot`; the pixels that changed, or nothing.
  std::optional<FrameRect> draw(const VideoSnapshot& snapshot, const Cp437Font& text_font,
                                BlinkPhase phase, FrameTimers* timers = nullptr);
  const Frame& frame() const { return frame_; }

 private:
  Frame frame_;
  bool drawn_ = false;
  const Cp437Font* font_ = nullptr;
  VideoSnapshot last_;  // text modes: the cells and cursor drawn
  BlinkPhase phase_;
};

// The scan lines of a 16-line text cell that a cursor shape covers, top to bottom inclusive,
// as the VGA shows a shape given in the lines of the older adapters (8 a cell; 14 on the
// monochrome one). A start after the end wraps: the bottom of the cell and then its top.
struct CursorLines {
  int first = 0;
  int last = 0;
};
std::vector<CursorLines> cursor_lines(const CursorState& cursor, bool monochrome);

}  // namespace pc::pixels
