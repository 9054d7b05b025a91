/*
 * Works out, in whole numbers and without state, where the display's picture sits in a window and
 * how large a new window opens. Both functions take the picture's shape from shape_height, so they
 * agree on what one multiple is.
 */
#include "pc/host/window/picture_layout.h"

#include <algorithm>

#include "pc/pixels/screen_rasterizer.h"

namespace pc::host {
namespace {

int shape_height(PictureAspect aspect) {
  return aspect == PictureAspect::four_by_three ? pixels::kDisplayWidth * 3 / 4
                                                : pixels::kDisplayHeight;
}

}  // namespace

PictureRect picture_layout(int window_width, int window_height, PictureAspect aspect) {
  const int unit_width = pixels::kDisplayWidth;
  const int unit_height = shape_height(aspect);
  if (window_width <= 0 || window_height <= 0) return {};
  // The tighter direction decides: 1300 x 820 with square pixels gives min(2, 2) = 2, so 1280 x
  // 800 at (10, 10).
  const int scale = std::min(window_width / unit_width, window_height / unit_height);
  PictureRect rect;
  if (scale >= 1) {
    // Cross-multiplying compares the two shapes without rounding.
    rect.width = unit_width * scale;
    rect.height = unit_height * scale;
  } else if (window_width * unit_height <= window_height * unit_width) {
    rect.width = window_width;
    rect.height = std::max(1, window_width * unit_height / unit_width);
  } else {
    rect.height = window_height;
    rect.width = std::max(1, window_height * unit_width / unit_height);
  }
  rect.x = (window_width - rect.width) / 2;
  rect.y = (window_height - rect.height) / 2;
  return rect;
}

int initial_scale(int desktop_width, int desktop_height, PictureAspect aspect) {
  // Room for the window's frame and the desktop's panels.
  constexpr int kMargin = 96;
  const int scale = std::min((desktop_width - kMargin) / pixels::kDisplayWidth,
                             (desktop_height - kMargin) / shape_height(aspect));
  // An unknown size of 0 gives a scale of 0 above, raised here to 1.
  return std::max(1, scale);
}

}  // namespace pc::host
