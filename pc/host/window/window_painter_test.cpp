#include "pc/host/window/window_painter.h"

#include <gtest/gtest.h>

namespace pc::host {
namespace {

pixels::Frame solid_frame(int width, int height, std::uint32_t rgb) {
  pixels::Frame frame;
  frame.width = width;
  frame.height = height;
  frame.scale_x = pixels::kDisplayWidth / width;
  frame.scale_y = pixels::kDisplayHeight / height;
  frame.pixels.assign(static_cast<std::size_t>(width * height), rgb);
  return frame;
}

std::uint32_t at(const WindowPainter& painter, int x, int y) {
  return painter.pixels()[static_cast<std::size_t>(y * painter.width() + x)] & 0xFFFFFFu;
}

TEST(WindowPainter, RepaintsOnlyWhatChanged) {
  WindowPainter painter;
  pixels::Frame frame = solid_frame(640, 400, 0x0000AA);
  // A new window is painted whole, with black around the picture.
  EXPECT_EQ(painter.paint(frame, 1300, 820, PictureAspect::square_pixels),
            (PictureRect{0, 0, 1300, 820}));
  EXPECT_EQ(painter.picture(), (PictureRect{10, 10, 1280, 800}));
  EXPECT_EQ(at(painter, 5, 5), 0u);
  EXPECT_EQ(at(painter, 10, 10), 0x0000AAu);
  EXPECT_EQ(at(painter, 1289, 809), 0x0000AAu);
  EXPECT_EQ(at(painter, 1290, 810), 0u);
  // The same frame: nothing to do.
  EXPECT_EQ(painter.paint(frame, 1300, 820, PictureAspect::square_pixels), std::nullopt);
  // Two pixels of a cursor's line: their 2 x 2 window blocks and what lies between.
  frame.pixels[static_cast<std::size_t>(213 * 640 + 40)] = 0xFFFF55;
  frame.pixels[static_cast<std::size_t>(213 * 640 + 47)] = 0xFFFF55;
  EXPECT_EQ(painter.paint(frame, 1300, 820, PictureAspect::square_pixels),
            (PictureRect{10 + 80, 10 + 426, 16, 2}));
  EXPECT_EQ(at(painter, 90, 436), 0xFFFF55u);
  EXPECT_EQ(at(painter, 91, 437), 0xFFFF55u);
  EXPECT_EQ(at(painter, 92, 436), 0x0000AAu);
  EXPECT_EQ(at(painter, 105, 437), 0xFFFF55u);
  // Told where the frame changed (a cell), it looks there only.
  frame.pixels[static_cast<std::size_t>(100 * 640 + 600)] = 0xFF5555;
  frame.pixels[static_cast<std::size_t>(213 * 640 + 41)] = 0xFFFF55;
  EXPECT_EQ(painter.paint(frame, 1300, 820, PictureAspect::square_pixels,
                          pixels::FrameRect{40, 208, 8, 16}),
            (PictureRect{10 + 82, 10 + 426, 2, 2}));
  EXPECT_EQ(at(painter, 10 + 1200, 10 + 200), 0x0000AAu);
  EXPECT_EQ(painter.paint(frame, 1300, 820, PictureAspect::square_pixels, pixels::FrameRect{}),
            std::nullopt);
  // A new size, aspect or an invalidation paints everything again.
  EXPECT_EQ(painter.paint(frame, 640, 480, PictureAspect::four_by_three),
            (PictureRect{0, 0, 640, 480}));
  painter.invalidate();
  EXPECT_EQ(painter.paint(frame, 640, 480, PictureAspect::four_by_three),
            (PictureRect{0, 0, 640, 480}));
}

TEST(WindowPainter, LowResolutionFramesFillTheDisplay) {
  WindowPainter painter;
  pixels::Frame frame = solid_frame(320, 200, 0x000000);
  frame.pixels[static_cast<std::size_t>(199 * 320 + 319)] = 0xFFFFFF;  // the last pixel
  painter.paint(frame, 640, 400, PictureAspect::square_pixels);
  EXPECT_EQ(at(painter, 638, 398), 0xFFFFFFu);
  EXPECT_EQ(at(painter, 639, 399), 0xFFFFFFu);
  EXPECT_EQ(at(painter, 637, 399), 0u);
  // Stretched to 4:3, 400 display rows over 480 window rows: every row still shows.
  painter.paint(frame, 640, 480, PictureAspect::four_by_three);
  EXPECT_EQ(at(painter, 639, 479), 0xFFFFFFu);
  EXPECT_EQ(at(painter, 639, 476), 0u);
}

}  // namespace
}  // namespace pc::host
