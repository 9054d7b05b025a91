#pragma once

// The graphics screen that the terminal probe shows with TERMINAL_PROBE_SCREEN=graphics, for
// the tests that look at it on a real terminal: they draw it themselves to know each pixel.

#include <cstdint>
#include <string_view>

#include "pc/video.h"

namespace test_support {

// In mode 4: a frame of light cyan along the four edges (so that the image's extent can be
// found), dots in the three colours, text in the middle rows and in the last one, and the
// block a program draws as its cursor on a graphics screen.
inline void draw_probe_graphics(pc::Video& video) {
  video.set_mode(4);
  for (int x = 0; x < 320; ++x) {
    video.plot(x, 0, 1);
    video.plot(x, 199, 1);
  }
  for (int y = 0; y < 200; ++y) {
    video.plot(0, y, 1);
    video.plot(319, y, 1);
  }
  for (int i = 0; i < 400; ++i) {
    video.plot(8 + (i * 97) % 304, 8 + (i * 31) % 184, static_cast<std::uint8_t>(1 + i % 3));
  }
  const auto text = [&](int row, int column, std::string_view characters, std::uint8_t colour) {
    for (const char c : characters) {
      video.write_cell(row, column++, static_cast<std::uint8_t>(c), colour);
    }
  };
  text(1, 1, "KELMARISTO", 3);
  text(18, 10, "by HOLLIDGE", 2);
  text(20, 0, "SPEED IN WPM (5-25)?", 3);
  text(24, 30, "LAST ROW", 2);
  video.set_cursor_position(20, 21);
  video.invert_cell_pixels(20, 21, 3);
}

}  // namespace test_support
