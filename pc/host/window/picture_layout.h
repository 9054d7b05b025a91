#pragma once

#include "pc/pixels/frame_rect.h"

namespace pc::host {

using PictureRect = pixels::FrameRect;

enum class PictureAspect {
  square_pixels,  // the 640 x 400 display in whole multiples
  four_by_three,  // stretched to 4:3 as the PC's monitor shows it: 640 x 480 multiples
};

// Where the PC's display goes in a window of the given size: the largest whole multiple that
// fits, centred; a window smaller than one multiple gets the largest picture of the same
// shape that fits.
PictureRect picture_layout(int window_width, int window_height, PictureAspect aspect);

// The multiple a new window opens at: the largest that leaves room on a desktop of this size
// (1 when the size is unknown).
int initial_scale(int desktop_width, int desktop_height, PictureAspect aspect);

}  // namespace pc::host
