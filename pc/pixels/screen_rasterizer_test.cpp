/*
 * Tests the rasterizer by probing single pixels of frames drawn from a real Video, using a font
 * whose lit pixels are known in advance. Most cases go through the fixture's draw, which starts
 * from nothing every time. The kept rasterizer is tested against those fresh frames over a
 * sequence of changes, with the changed rectangle checked as well. The mapping of cursor shapes to
 * scan lines is tested directly, without a frame.
 */
#include "pc/pixels/screen_rasterizer.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "pc/pixels/pc_palette.h"

namespace pc::pixels {
namespace {

// Fonts where 'A' lights only its top-left pixel and the middle of its second line, and
// every other glyph is blank, so that each lit pixel is known.
Cp437Font marker_font(int height) {
  Cp437Font font{height, std::vector<std::uint8_t>(static_cast<std::size_t>(256 * height), 0)};
  font.rows[static_cast<std::size_t>('A' * height)] = 0x80;
  font.rows[static_cast<std::size_t>('A' * height + 1)] = 0x18;
  return font;
}

class RasterizerTest : public testing::Test {
 protected:
  Frame draw(const Video& video, BlinkPhase phase = {}, FrameTimers* timers = nullptr) {
    return rasterize(video.snapshot(), text_font_, phase, timers);
  }
  const Cp437Font text_font_ = marker_font(16);
};

// The expected palette entries: kGrey is colour 7, kWhite 15 and kDarkRed 4, while kRed is the
// bright red of the mode 5 palette.
constexpr std::uint32_t kBlack = 0x000000, kBlue = 0x0000AA, kGrey = 0xAAAAAA, kYellow = 0xFFFF55,
                        kCyan = 0x55FFFF, kMagenta = 0xFF55FF, kWhite = 0xFFFFFF, kRed = 0xFF5555,
                        kDarkRed = 0xAA0000;

// In each row width * scale_x is 640 and height * scale_y is 400, so 40-column text doubles only
// sideways and mode 6 only downwards.
TEST_F(RasterizerTest, TextModeSizesAndScales) {
  const struct {
    int mode, width, height, scale_x, scale_y;
  } cases[] = {{3, 640, 400, 1, 1}, {1, 320, 400, 2, 1}, {4, 320, 200, 2, 2}, {6, 640, 200, 1, 2}};
  for (const auto& c : cases) {
    Video video(Adapter::colour, c.mode);
    const Frame frame = draw(video);
    EXPECT_EQ(frame.width, c.width) << c.mode;
    EXPECT_EQ(frame.height, c.height) << c.mode;
    EXPECT_EQ(frame.scale_x, c.scale_x) << c.mode;
    EXPECT_EQ(frame.scale_y, c.scale_y) << c.mode;
    EXPECT_EQ(frame.pixels.size(), static_cast<std::size_t>(c.width * c.height));
  }
}

TEST_F(RasterizerTest, TextCellsInTheirColoursAndBlink) {
  Video video;
  video.write_cell(2, 3, 'A', 0x1E);    // yellow on blue
  video.write_cell(24, 79, 'A', 0xCF);  // blinking white on red
  video.set_cursor_visible(false);
  // Only the character phase alternates. The cell with 1Eh has bit 7 clear and must look the same
  // in both rounds.
  for (const bool visible : {true, false}) {
    FrameTimers timers;
    const Frame frame = draw(video, {visible, true}, &timers);
    EXPECT_TRUE(timers.characters_blink);
    EXPECT_FALSE(timers.cursor_shown);
    // Cell (2, 3) starts at x 3 * 8 = 24, y 2 * 16 = 32, and (31, 47) is its last pixel.
    EXPECT_EQ(frame.at(24, 32), kYellow);
    EXPECT_EQ(frame.at(25, 32), kBlue);
    EXPECT_EQ(frame.at(27, 33), kYellow);
    EXPECT_EQ(frame.at(28, 33), kYellow);
    EXPECT_EQ(frame.at(26, 33), kBlue);
    EXPECT_EQ(frame.at(31, 47), kBlue);
    EXPECT_EQ(frame.at(632, 384), visible ? kWhite : kDarkRed);  // the blinking cell
    EXPECT_EQ(frame.at(633, 384), kDarkRed);
    EXPECT_EQ(frame.at(0, 0), kBlack);
  }
  // A blinking blank shows nothing that blinks.
  Video blank;
  // 8Fh has the blink bit set, but a space has no foreground to hide, so the timer flag must stay
  // off.
  blank.write_cell(0, 0, ' ', 0x8F);
  blank.set_cursor_visible(false);
  FrameTimers timers;
  draw(blank, {}, &timers);
  EXPECT_FALSE(timers.characters_blink);
}

TEST_F(RasterizerTest, CursorShapeColourAndBlink) {
  Video video;
  video.write_cell(5, 10, ' ', 0x1E);
  video.set_cursor_position(5, 10);
  video.set_cursor_visible(true);
  // Row 5, column 10 starts at (80, 80). Any x in the cell would do, as the cell is blank and the
  // cursor spans its full width.
  const auto column_at = [](const Frame& frame, int y) { return frame.at(80 + 3, 80 + y); };
  FrameTimers timers;
  const Frame on = draw(video, {true, true}, &timers);
  EXPECT_TRUE(timers.cursor_shown);
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(column_at(on, y), y == 13 || y == 14 ? kYellow : kBlue) << y;
  }
  const Frame off = draw(video, {true, false});
  for (int y = 0; y < 16; ++y) EXPECT_EQ(column_at(off, y), kBlue) << y;
  // Hidden by its own state this time, although the blink phase would show it.
  video.set_cursor_visible(false);
  EXPECT_EQ(column_at(draw(video, {true, true}), 13), kBlue);
}

// A rasteriser kept from frame to frame draws again only the cells whose look changed, and its
// frame is always the one drawn afresh.
TEST_F(RasterizerTest, AKeptRasterizerDrawsOnlyTheCellsThatChanged) {
  Video video;
  video.write_cell(0, 0, 'A', 0x1E);
  video.write_cell(24, 79, 'A', 0xCF);  // blinking
  video.set_cursor_position(5, 10);
  const auto cell = [](int row, int column, int rows = 1, int columns = 1) {
    // Converts cells to pixels: cell(5, 0, 2, 11) is x 0, y 80, 88 wide and 32 high, the box
    // around the old cursor at (5, 10) and the new one at (6, 0).
    return FrameRect{column * 8, row * 16, columns * 8, rows * 16};
  };
  // The steps build on one another: each acts on the same video and is compared with the phase of
  // the step before, so reordering them changes the expected rectangles. An empty optional means
  // that nothing may be redrawn.
  const struct {
    const char* what;
    std::function<void()> change;
    BlinkPhase phase;
    std::optional<FrameRect> drawn;
  } steps[] = {
      {"the first frame", [] {}, {true, true}, FrameRect{0, 0, 640, 400}},
      {"nothing new", [] {}, {true, true}, std::nullopt},
      {"the cursor's blink", [] {}, {true, false}, cell(5, 10)},
      {"the characters' blink", [] {}, {false, false}, cell(24, 79)},
      {"a cell written", [&] { video.write_cell(2, 3, 'A', 0x07); }, {false, false}, cell(2, 3)},
      {"a cell written under the hidden cursor",
       [&] { video.write_cell(5, 10, 'A', 0x07); },
       {false, false},
       cell(5, 10)},
      {"the cursor moved, shown",
       [&] { video.set_cursor_position(6, 0); },
       {false, true},
       cell(5, 0, 2, 11)},
      {"the cursor's shape", [&] { video.set_cursor_shape(0, 7); }, {false, true}, cell(6, 0)},
      {"the cursor hidden", [&] { video.set_cursor_visible(false); }, {false, true}, cell(6, 0)},
      {"another mode", [&] { video.set_mode(1); }, {false, true}, FrameRect{0, 0, 320, 400}},
      {"a graphics mode", [&] { video.set_mode(4); }, {false, true}, FrameRect{0, 0, 320, 200}},
      {"text again", [&] { video.set_mode(3); }, {false, true}, FrameRect{0, 0, 640, 400}},
  };
  // Lives outside the loop because its saved state is what is being tested.
  ScreenRasterizer kept;
  for (const auto& step : steps) {
    step.change();
    FrameTimers timers, fresh_timers;
    const std::optional<FrameRect> drawn =
        kept.draw(video.snapshot(), text_font_, step.phase, &timers);
    EXPECT_EQ(drawn, step.drawn) << step.what;
    // The fresh frame catches a cell that was wrongly skipped; the rectangle above catches one
    // drawn needlessly.
    const Frame fresh = draw(video, step.phase, &fresh_timers);
    EXPECT_EQ(kept.frame().pixels, fresh.pixels) << step.what;
    EXPECT_EQ(kept.frame().width, fresh.width) << step.what;
    // The timers must be right even when the cells that set them were skipped.
    EXPECT_EQ(timers.characters_blink, fresh_timers.characters_blink) << step.what;
    EXPECT_EQ(timers.cursor_shown, fresh_timers.cursor_shown) << step.what;
  }
}

TEST(CursorLines, VgaShapesOfTheOlderAdaptersLines) {
  const struct {
    int start, end;
    bool monochrome;
    std::vector<std::pair<int, int>> lines;
  } cases[] = {
      {6, 7, false, {{13, 14}}},          // the usual underline
      {0, 7, false, {{0, 14}}},           // a block
      {2, 4, false, {{5, 10}}},           // the middle
      {11, 12, true, {{13, 14}}},         // the monochrome underline
      {0, 13, true, {{2, 15}}},           // a monochrome block
      {6, 2, false, {{0, 6}, {13, 15}}},  // wrapped
      {8, 9, false, {}},                  // below the cell: hidden
  };
  for (const auto& c : cases) {
    // Copied into pairs because CursorLines defines no equality to compare with.
    std::vector<std::pair<int, int>> got;
    for (const CursorLines& l : cursor_lines({0, 0, true, c.start, c.end}, c.monochrome)) {
      got.emplace_back(l.first, l.last);
    }
    EXPECT_EQ(got, c.lines) << c.start << "-" << c.end;
  }
}

TEST_F(RasterizerTest, FortyColumnsUseEightPixelCells) {
  Video video(Adapter::colour, 1);
  video.set_cursor_visible(false);
  video.write_cell(0, 39, 'A', 0x0E);
  const Frame frame = draw(video);
  // Column 39 starts at 39 * 8 = 312: the cells stay eight pixels wide, and scale_x does the
  // widening.
  EXPECT_EQ(frame.at(312, 0), kYellow);
  EXPECT_EQ(frame.at(313, 0), kBlack);
}

TEST_F(RasterizerTest, MonochromeAttributes) {
  Video video(Adapter::monochrome);
  video.set_cursor_visible(false);
  video.write_cell(0, 0, 'A', 0x01);  // underlined
  video.write_cell(0, 1, 'A', 0x70);  // reverse
  video.write_cell(0, 2, 'A', 0x00);  // invisible
  video.write_cell(0, 3, 'A', 0x0F);  // bright
  const Frame frame = draw(video);
  EXPECT_EQ(frame.at(0, 0), kGrey);
  EXPECT_EQ(frame.at(3, 14), kGrey);  // the underline
  EXPECT_EQ(frame.at(3, 13), kBlack);
  // In reverse video the glyph's lit pixel turns black and its surroundings grey.
  EXPECT_EQ(frame.at(8, 0), kBlack);
  EXPECT_EQ(frame.at(9, 0), kGrey);
  EXPECT_EQ(frame.at(9, 14), kGrey);
  // The glyph would light this pixel, so black proves the attribute hides it.
  EXPECT_EQ(frame.at(16, 0), kBlack);
  EXPECT_EQ(frame.at(24, 0), kWhite);
}

TEST_F(RasterizerTest, GraphicsPixelsInEachPalette) {
  const struct {
    int mode;
    std::uint32_t colours[4];
  } cases[] = {{4, {kBlack, kCyan, kMagenta, kWhite}},
               {5, {kBlack, kCyan, kRed, kWhite}},
               {6, {kBlack, kWhite, kBlack, kWhite}}};
  for (const auto& c : cases) {
    Video video(Adapter::colour, c.mode);
    // The bottom line is well clear of the character written below, which covers y 8 to 15.
    for (int x = 0; x < 4; ++x) video.plot(x, 199, static_cast<std::uint8_t>(x));
    video.write_cell(1, 0, 'A', 3);  // the machine draws the character into its pixels
    const Frame frame = draw(video);
    // Mode 6 keeps one bit a pixel, so plotting 2 and 3 must look like 0 and 1.
    const std::uint8_t mask = c.mode == 6 ? 1 : 3;
    for (int x = 0; x < 4; ++x) EXPECT_EQ(frame.at(x, 199), c.colours[x & mask]) << c.mode;
    int lit = 0;
    for (int y = 8; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        // Compared with what the machine reads back, so the test need not know the glyph's shape.
        EXPECT_EQ(frame.at(x, y), c.colours[video.read_pixel(x, y)]) << c.mode;
        lit += video.read_pixel(x, y) != 0 ? 1 : 0;
      }
    }
    // Without this the loop would also pass if no character had been drawn at all.
    EXPECT_GT(lit, 0);
  }
}

TEST_F(RasterizerTest, NoCursorOnTheGraphicsScreen) {
  Video video(Adapter::colour, 4);
  video.set_cursor_visible(true);
  FrameTimers timers;
  const Frame frame = draw(video, {}, &timers);
  EXPECT_FALSE(timers.cursor_shown);
  // ASSERT stops at the first wrong pixel instead of reporting up to 64,000 of them.
  for (const std::uint32_t pixel : frame.pixels) ASSERT_EQ(pixel, kBlack);
}

}  // namespace
}  // namespace pc::pixels
