#pragma once

#include <cstdint>

#include "pc/blink_phase.h"
#include "pc/front_end.h"
#include "pc/pixels/cp437_font.h"
#include "pc/video.h"

namespace pc {

// Pixel (x, y) of the 640 x 400 display as the PC's adapter shows `snapshot` (the cursor in its
// default shape), written out again here so that the pictures tests expect do not come from the
// code under test.
std::uint32_t expected_display_pixel(const VideoSnapshot& snapshot, const pixels::Cp437Font& font,
                                     BlinkPhase phase, int x, int y);

// How many pixels of a front end's picture differ from the display it should show (black around
// it).
int differing_pixels(const ShownFrame& shown, const pixels::Cp437Font& font);

}  // namespace pc
