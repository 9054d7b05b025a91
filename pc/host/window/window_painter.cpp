#include "pc/host/window/window_painter.h"

#include <algorithm>

namespace pc::host {
namespace {

constexpr std::uint32_t kOpaque = 0xFF000000u;

// The first window offset (from the picture's edge) that shows display index `i` when `size`
// window pixels show `units` display pixels, nearest-neighbour.
int first_showing(int i, int size, int units) {
  return static_cast<int>((static_cast<long long>(i) * size + units - 1) / units);
}

}  // namespace

std::optional<PictureRect> WindowPainter::paint(const pixels::Frame& frame, int width, int height,
                                                PictureAspect aspect) {
  if (width <= 0 || height <= 0) return std::nullopt;
  next_.resize(static_cast<std::size_t>(pixels::kDisplayWidth * pixels::kDisplayHeight));
  for (int y = 0; y < pixels::kDisplayHeight; ++y) {
    const int source_y = y / frame.scale_y;
    std::uint32_t* row = &next_[static_cast<std::size_t>(y * pixels::kDisplayWidth)];
    for (int x = 0; x < pixels::kDisplayWidth; ++x)
      row[x] = kOpaque | frame.at(x / frame.scale_x, source_y);
  }

  const bool full = !valid_ || width != width_ || height != height_ || aspect != aspect_;
  if (full) {
    valid_ = true;
    width_ = width;
    height_ = height;
    aspect_ = aspect;
    picture_ = picture_layout(width, height, aspect);
    window_.assign(static_cast<std::size_t>(width * height), kOpaque);
    display_column_.resize(static_cast<std::size_t>(picture_.width));
    for (int x = 0; x < picture_.width; ++x) {
      display_column_[static_cast<std::size_t>(x)] = x * pixels::kDisplayWidth / picture_.width;
    }
    display_row_.resize(static_cast<std::size_t>(picture_.height));
    for (int y = 0; y < picture_.height; ++y) {
      display_row_[static_cast<std::size_t>(y)] = y * pixels::kDisplayHeight / picture_.height;
    }
  }

  // The display pixels that changed, as one bounding box.
  int x0 = 0, y0 = 0, x1 = pixels::kDisplayWidth - 1, y1 = pixels::kDisplayHeight - 1;
  if (!full) {
    x0 = pixels::kDisplayWidth;
    y0 = pixels::kDisplayHeight;
    x1 = -1;
    y1 = -1;
    for (int y = 0; y < pixels::kDisplayHeight; ++y) {
      const std::uint32_t* a = &next_[static_cast<std::size_t>(y * pixels::kDisplayWidth)];
      const std::uint32_t* b = &display_[static_cast<std::size_t>(y * pixels::kDisplayWidth)];
      if (std::equal(a, a + pixels::kDisplayWidth, b)) continue;
      y0 = std::min(y0, y);
      y1 = y;
      for (int x = 0; x < pixels::kDisplayWidth; ++x) {
        if (a[x] != b[x]) {
          x0 = std::min(x0, x);
          x1 = std::max(x1, x);
        }
      }
    }
    if (y1 < 0) return std::nullopt;
  }
  std::swap(display_, next_);
  if (picture_.width <= 0 || picture_.height <= 0) return PictureRect{0, 0, width, height};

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
  if (full) return PictureRect{0, 0, width, height};
  return PictureRect{picture_.x + wx0, picture_.y + wy0, wx1 - wx0, wy1 - wy0};
}

}  // namespace pc::host
