#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "pc/host/window/picture_layout.h"
#include "pc/pixels/screen_rasterizer.h"

namespace pc::host {

// The window's pixels (0xAARRGGBB), brought to each new frame by repainting only the part of
// the picture that changed, so that a blinking cursor costs a few window pixels a blink.
// A pure object: the window copies the rectangle it returns to the screen.
class WindowPainter {
 public:
  // Where a frame may differ from the one before: anywhere.
  static constexpr pixels::FrameRect kAnywhere{0, 0, 1 << 16, 1 << 16};

  // Paints `frame` into a window of the given size, looking for changes only in `changed` (of
  // the frame's pixels; the rasteriser knows it); the window rectangle that changed, or
  // nothing when the window already shows it. A new size or aspect repaints everything.
  std::optional<PictureRect> paint(const pixels::Frame& frame, int width, int height,
                                   PictureAspect aspect,
                                   const pixels::FrameRect& changed = kAnywhere);
  // The next paint repaints everything (the window lost what it showed).
  void invalidate() { valid_ = false; }

  const std::vector<std::uint32_t>& pixels() const { return window_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const PictureRect& picture() const { return picture_; }

 private:
  std::vector<std::uint32_t> display_;  // the 640 x 400 display last painted
  std::vector<std::uint32_t> window_;
  std::vector<int> display_column_;  // of each window column of the picture
  std::vector<int> display_row_;
  int width_ = 0;
  int height_ = 0;
  PictureAspect aspect_ = PictureAspect::square_pixels;
  PictureRect picture_;
  bool valid_ = false;
};

}  // namespace pc::host
