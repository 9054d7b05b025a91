#pragma once

namespace pc::pixels {

// A rectangle of pixels: of a frame, of a window.
struct FrameRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;

  friend bool operator==(const FrameRect&, const FrameRect&) = default;
};

}  // namespace pc::pixels
