/*
 * Keeps a window's pixels in step with the frames it is given. Each paint first brings display_, a
 * copy of the display at its full resolution, up to date and boxes what differed, then copies that
 * box to window_ through the column and row tables. The tables, the picture's place and both
 * buffers belong to one window size and aspect, and are rebuilt together when either changes or
 * after invalidate.
 */
#include "pc/host/window/window_painter.h"

#include <algorithm>

namespace pc::host {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// The first window offset (from the picture's edge) that shows display index `i` when `size`
// window pixels show `units` display pixels, nearest-neighbour.
int first_showing(int i, int size, int units) {
  // Rounds up, the inverse of the rounding down in display_row_: with 400 rows over 480, row 1
  // starts at (480 + 399) / 400 = 2, as window rows 0 and 1 both show row 0.
  return static_cast<int>((static_cast<long long>(i) * size + units - 1) / units);
}

}  // namespace

std::optional<PictureRect> WindowPainter::paint(const pixels::Frame& frame, int width, int height,
                                                PictureAspect aspect,
                                                const pixels::FrameRect& changed) {
  if (width <= 0 || height <= 0) return std::nullopt;
  const bool full = !valid_ || width != width_ || height != height_ || aspect != aspect_;
  if (full) {
    valid_ = true;
    width_ = width;
    height_ = height;
    aspect_ = aspect;
    picture_ = picture_layout(width, height, aspect);
    // The black border around the picture is written only here; later paints stay inside the
    // picture.
    window_.assign(static_cast<std::size_t>(width * height), kOpaque);
    // Zero differs from every opaque pixel, so the comparison below stores the whole display anew.
    display_.assign(static_cast<std::size_t>(pixels::kDisplayWidth * pixels::kDisplayHeight), 0);
    display_column_.resize(static_cast<std::size_t>(picture_.width));
    for (int x = 0; x < picture_.width; ++x) {
      display_column_[static_cast<std::size_t>(x)] = x * pixels::kDisplayWidth / picture_.width;
    }
    display_row_.resize(static_cast<std::size_t>(picture_.height));
    for (int y = 0; y < picture_.height; ++y) {
      display_row_[static_cast<std::size_t>(y)] = y * pixels::kDisplayHeight / picture_.height;
    }
  }

  // The display pixels that changed, as one bounding box, looked for where the frame may have
  // changed only (everywhere after a full repaint).
  const pixels::FrameRect look =
      full ? pixels::FrameRect{0, 0, pixels::kDisplayWidth, pixels::kDisplayHeight}
           : pixels::FrameRect{changed.x * frame.scale_x, changed.y * frame.scale_y,
                               changed.width * frame.scale_x, changed.height * frame.scale_y};
  // Clamping lets kAnywhere stand for the whole display. A change outside `changed` goes unnoticed
  // until a later paint looks there, since display_ keeps the old pixel.
  const int look_x0 = std::clamp(look.x, 0, pixels::kDisplayWidth);
  const int look_x1 = std::clamp(look.x + look.width, 0, pixels::kDisplayWidth);
  const int look_y0 = std::clamp(look.y, 0, pixels::kDisplayHeight);
  const int look_y1 = std::clamp(look.y + look.height, 0, pixels::kDisplayHeight);
  // An empty box: y1 stays -1 when no pixel differs.
  int x0 = pixels::kDisplayWidth, y0 = pixels::kDisplayHeight, x1 = -1, y1 = -1;
  for (int y = look_y0; y < look_y1; ++y) {
    const int source_y = y / frame.scale_y;
    std::uint32_t* row = &display_[static_cast<std::size_t>(y * pixels::kDisplayWidth)];
    for (int x = look_x0; x < look_x1; ++x) {
      const std::uint32_t pixel = kOpaque | frame.at(x / frame.scale_x, source_y);
      if (row[x] == pixel) continue;
      row[x] = pixel;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      // Rows are visited downwards, so the latest is the lowest.
      y1 = y;
    }
  }
  if (full) {
    x0 = 0;
    y0 = 0;
    x1 = pixels::kDisplayWidth - 1;
    y1 = pixels::kDisplayHeight - 1;
  } else if (y1 < 0) {
    return std::nullopt;
  }
  if (picture_.width <= 0 || picture_.height <= 0) return PictureRect{0, 0, width, height};

  // The ends are where the next display pixel begins. Changes at columns 40 and 47 of row 213, at
  // twice the size, give columns 80 to 96 and rows 426 to 428, ends excluded.
  const int wx0 = first_showing(x0, picture_.width, pixels::kDisplayWidth);
  const int wx1 = first_showing(x1 + 1, picture_.width, pixels::kDisplayWidth);
  const int wy0 = first_showing(y0, picture_.height, pixels::kDisplayHeight);
  const int wy1 = first_showing(y1 + 1, picture_.height, pixels::kDisplayHeight);
  for (int wy = wy0; wy < wy1; ++wy) {
    const std::uint32_t* source = &display_[static_cast<std::size_t>(
        display_row_[static_cast<std::size_t>(wy)] * pixels::kDisplayWidth)];
    std::uint32_t* out =
        &window_[static_cast<std::size_t>((picture_.y + wy) * width_ + picture_.x)];
    for (int wx = wx0; wx < wx1; ++wx) {
      out[wx] = source[display_column_[static_cast<std::size_t>(wx)]];
    }
  }
  // The border is new as well, so the caller must copy the whole window.
  if (full) return PictureRect{0, 0, width, height};
  // In window coordinates. In a picture smaller than the display a changed pixel may have no
  // window pixel, and the width or height can then be 0.
  return PictureRect{picture_.x + wx0, picture_.y + wy0, wx1 - wx0, wy1 - wy0};
}

}  // namespace pc::host
