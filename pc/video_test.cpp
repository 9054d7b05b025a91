/*
 * Exercises Video through its public methods: each test builds its own screen, writes cells or
 * pixels, changes modes and reads the result back. Two helpers turn one cell into 64 colour
 * numbers, one from the screen and one from the font, so that a drawn glyph can be compared whole.
 * The last tests watch the generation counter and the observer, which both move with touch().
 */
#include "pc/video.h"

#include <gtest/gtest.h>

#include "pc/graphics_font.h"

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
  // Column 10 exists at 40 columns too, so the blank shows real clearing and not read_cell's
  // answer for a place off the screen.
  EXPECT_EQ(video.read_cell(5, 10), Cell{});
  EXPECT_EQ(video.cursor().row, 0);
  EXPECT_EQ(video.cursor().column, 0);

  // The loop starts from mode 1, so each step is a real change of mode, and it ends in 7, the mode
  // that the refused 8 must leave in place.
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
  // Each row gets its own letter, so after a scroll the letter tells which row the text came from:
  // row 22 must then hold 'A' + 23.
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
  // Scrolling moves text only; the cursor stays where it was, even inside the window.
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
  // Without a pixel plane the plot is dropped and every read gives 0.
  EXPECT_EQ(video.read_pixel(1, 1), 0);

  video.set_mode(4);
  video.plot(0, 0, 1);
  video.plot(319, 199, 7);  // colour masked to the mode's four
  // Unchecked, x = 320 in row 0 would index the first pixel of row 1.
  video.plot(320, 0, 2);    // off the screen: ignored
  video.plot(-1, 5, 2);
  EXPECT_EQ(video.read_pixel(0, 0), 1);
  EXPECT_EQ(video.read_pixel(319, 199), 3);
  const VideoSnapshot snapshot = video.snapshot();
  EXPECT_EQ(snapshot.pixel_width, 320);
  EXPECT_EQ(snapshot.pixel(0, 0), 1);

  video.set_mode(6);
  video.plot(639, 0, 3);
  // Mode 6 keeps one bit of the colour, 3 & 1 = 1, and x = 639 exists only at its width of 640.
  EXPECT_EQ(video.read_pixel(639, 0), 1);
}

// The 8 x 8 pixels of a cell as colour numbers, row after row.
std::array<std::uint8_t, 64> cell_pixels(const Video& video, int row, int column) {
  std::array<std::uint8_t, 64> out{};
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      out[static_cast<std::size_t>(y * 8 + x)] = video.read_pixel(column * 8 + x, row * 8 + y);
    }
  }
  return out;
}

// Builds the expected pixels straight from the font, with bit 7 as the leftmost, so the comparison
// does not depend on what the screen holds.
std::array<std::uint8_t, 64> glyph_pixels(std::uint8_t character, std::uint8_t colour) {
  std::array<std::uint8_t, 64> out{};
  const Glyph8x8& glyph = graphics_glyph(character);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool set = (glyph[static_cast<std::size_t>(y)] & (0x80 >> x)) != 0;
      out[static_cast<std::size_t>(y * 8 + x)] = set ? colour : 0;
    }
  }
  return out;
}

TEST(Video, ACharacterOnAGraphicsScreenOwnsAllThePixelsOfItsCell) {
  // The expected colours follow from the mask: 0x0E & 3 = 2 in mode 5, 0x03 & 1 = 1 in mode 6. The
  // blanks check that a character without dots still wipes what lay under it.
  const struct {
    int mode;
    bool keep_attribute;  // write_character instead of write_cell
    std::uint8_t character;
    std::uint8_t attribute;
    std::uint8_t colour;  // the glyph's colour: the attribute within the mode's colours
  } cases[] = {
      {4, false, 'S', 0x03, 3}, {4, false, ' ', 0x03, 3}, {5, false, '#', 0x0E, 2},
      {6, false, 'W', 0x03, 1}, {4, true, 'P', 0x02, 2},  {6, true, ' ', 0x01, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " '" << c.character << "'");
    Video video;
    video.set_mode(c.mode);
    const int row = 20;
    const int column = 5;
    // Dots of another colour under and around the cell, as the title's star field leaves them.
    for (int y = row * 8 - 1; y <= row * 8 + 8; ++y) {
      // The plotted square is 10 x 10, one pixel wider than the cell on every side: x 39 to 48, y
      // 159 to 168.
      for (int x = column * 8 - 1; x <= column * 8 + 8; ++x) video.plot(x, y, 1);
    }
    if (c.keep_attribute) {
      // Gives write_character both an attribute to keep and an older glyph to erase.
      video.write_cell(row, column, 'x', c.attribute);
      video.write_character(row, column, c.character);
    } else {
      video.write_cell(row, column, c.character, c.attribute);
    }
    EXPECT_EQ(cell_pixels(video, row, column), glyph_pixels(c.character, c.colour));
    // Nothing outside the cell changed.
    EXPECT_EQ(video.read_pixel(column * 8 - 1, row * 8), 1);
    // With the check before it, these take one pixel just beyond each of the four edges.
    EXPECT_EQ(video.read_pixel(column * 8 + 8, row * 8 + 7), 1);
    EXPECT_EQ(video.read_pixel(column * 8, row * 8 - 1), 1);
    EXPECT_EQ(video.read_pixel(column * 8 + 7, row * 8 + 8), 1);
  }
  // A text mode has no pixels to set.
  Video text;
  text.write_cell(0, 0, 'A', 0x07);
  EXPECT_TRUE(text.snapshot().pixels.empty());
}

TEST(Video, InvertingACellTwicePutsItsPixelsBack) {
  Video video;
  video.set_mode(4);
  video.write_cell(3, 7, 'K', 0x01);
  const auto before = cell_pixels(video, 3, 7);
  video.invert_cell_pixels(3, 7, 3);
  const auto inverted = cell_pixels(video, 3, 7);
  // Glyph pixels go from 1 to 2 and the background from 0 to 3, so the whole cell changes.
  for (std::size_t i = 0; i < 64; ++i) EXPECT_EQ(inverted[i], before[i] ^ 3) << i;
  EXPECT_EQ(video.read_cell(3, 7), (Cell{'K', 0x01}));  // the text layer stays
  video.invert_cell_pixels(3, 7, 3);
  EXPECT_EQ(cell_pixels(video, 3, 7), before);
  // Column 40 would begin at x = 320; (319, 24) is the last pixel of column 39 in the cell's top
  // line, and nothing has been drawn there.
  video.invert_cell_pixels(3, 40, 3);  // outside the 40 columns: nothing
  EXPECT_EQ(video.read_pixel(319, 24), 0);
}

TEST(Video, GenerationChangesWithEveryChange) {
  Video video;
  // The test asks only for a different number, not for a step of one.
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
  // The observer runs inside the changing call on this same thread, so a plain int is enough.
  video.set_change_observer([&] { ++changes; });
  video.write_cell(0, 0, 'a', 0x07);
  video.set_cursor_position(1, 1);
  video.plot(0, 0, 1);  // text mode: no pixels, no change
  EXPECT_EQ(changes, 2);
  // An empty function detaches the observer, and touch() then skips the call, so the count must
  // stay at 2.
  video.set_change_observer({});
  video.write_cell(0, 0, 'b', 0x07);
  EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace pc
