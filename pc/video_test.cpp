#include "pc/video.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

TEST(Video, ChangingTheModeClearsAndHomesButTheSameModeChangesNothing) {
  Video video;
  EXPECT_EQ(video.mode(), 3);
  video.write_cell(5, 10, 'X', 0x1E);
  video.set_cursor_position(5, 11);
  video.set_mode(3);
  EXPECT_EQ(video.read_cell(5, 10), (Cell{'X', 0x1E}));
  EXPECT_EQ(video.cursor().column, 11);

  video.set_mode(1);
  EXPECT_EQ(video.columns(), 40);
  EXPECT_EQ(video.read_cell(5, 10), Cell{});
  EXPECT_EQ(video.cursor().row, 0);
  EXPECT_EQ(video.cursor().column, 0);

  for (int mode = 0; mode <= 7; ++mode) {
    video.set_mode(mode);
    EXPECT_EQ(video.mode(), mode);
    EXPECT_EQ(video.columns(), (mode == 0 || mode == 1 || mode == 4 || mode == 5) ? 40 : 80);
    EXPECT_EQ(video.snapshot().graphics(), mode >= 4 && mode <= 6);
  }
  video.set_mode(8);  // no such mode
  EXPECT_EQ(video.mode(), 7);
}

TEST(Video, MonochromeAdapterOnlyClearsOnAGraphicsModeRequest) {
  Video video(Adapter::monochrome);
  EXPECT_EQ(video.mode(), 7);
  EXPECT_EQ(video.cursor().start_line, 11);
  video.write_cell(0, 0, 'A', 0x07);
  video.set_mode(4);
  EXPECT_EQ(video.mode(), 7);
  EXPECT_EQ(video.read_cell(0, 0), Cell{});
}

TEST(Video, ScrollMovesOnlyTheWindowAndBlanksWithTheAttribute) {
  Video video;
  for (int row = 0; row < kTextRows; ++row) {
    for (int column = 0; column < 80; ++column)
      video.write_cell(row, column, static_cast<std::uint8_t>('A' + row), 0x07);
  }
  video.set_cursor_position(7, 7);
  video.scroll_up(1, 0, 0, 23, 79, 0x1F);
  EXPECT_EQ(video.read_cell(0, 0).character, 'B');
  EXPECT_EQ(video.read_cell(22, 79).character, 'A' + 23);
  EXPECT_EQ(video.read_cell(23, 40), (Cell{' ', 0x1F}));
  EXPECT_EQ(video.read_cell(24, 0).character, 'A' + 24);  // outside the window
  EXPECT_EQ(video.cursor().row, 7);

  video.scroll_up(0, 2, 10, 3, 20, 0x70);  // 0 lines blanks the window
  EXPECT_EQ(video.read_cell(2, 10), (Cell{' ', 0x70}));
  EXPECT_EQ(video.read_cell(3, 20), (Cell{' ', 0x70}));
  EXPECT_EQ(video.read_cell(2, 9).character, 'D');  // row 2 after the first scroll
  EXPECT_EQ(video.read_cell(2, 21).character, 'D');
}

TEST(Video, PixelsLiveOnlyInGraphicsModesAndStayOnTheScreen) {
  Video video;
  video.plot(1, 1, 3);
  EXPECT_EQ(video.read_pixel(1, 1), 0);

  video.set_mode(4);
  video.plot(0, 0, 1);
  video.plot(319, 199, 7);  // colour masked to the mode's four
  video.plot(320, 0, 2);    // off the screen: ignored
  video.plot(-1, 5, 2);
  EXPECT_EQ(video.read_pixel(0, 0), 1);
  EXPECT_EQ(video.read_pixel(319, 199), 3);
  const VideoSnapshot snapshot = video.snapshot();
  EXPECT_EQ(snapshot.pixel_width, 320);
  EXPECT_EQ(snapshot.pixel(0, 0), 1);

  video.set_mode(6);
  video.plot(639, 0, 3);
  EXPECT_EQ(video.read_pixel(639, 0), 1);
}

TEST(Video, GenerationChangesWithEveryChange) {
  Video video;
  const auto before = video.generation();
  video.write_character(0, 0, 'Q');
  EXPECT_NE(video.generation(), before);
  EXPECT_EQ(video.read_cell(0, 0), (Cell{'Q', 0x07}));
}

}  // namespace
}  // namespace pc

namespace pc {
namespace {

TEST(Video, ChangeObserverHearsEveryChange) {
  Video video;
  int changes = 0;
  video.set_change_observer([&] { ++changes; });
  video.write_cell(0, 0, 'a', 0x07);
  video.set_cursor_position(1, 1);
  video.plot(0, 0, 1);  // text mode: no pixels, no change
  EXPECT_EQ(changes, 2);
  video.set_change_observer({});
  video.write_cell(0, 0, 'b', 0x07);
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace pc
