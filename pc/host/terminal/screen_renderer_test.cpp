#include "pc/host/terminal/screen_renderer.h"

#include <gtest/gtest.h>
#include <sixel.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "pc/cp437.h"
#include "pc/testing/test_terminal.h"

namespace pc::host {
namespace {

using testing_terminal::stray_control;
using testing_terminal::TestTerminal;

constexpr TerminalCapabilities kTrueColour{true, false};
constexpr TerminalCapabilities kSixteenColours{false, false};

void write_text(Video& video, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (char c : text) video.write_cell(row, column++, static_cast<std::uint8_t>(c), attribute);
}

TEST(ScreenRenderer, TextColoursAndCursorInTrueColour) {
  Video video;
  write_text(video, 2, 3, "Hello", 0x1E);  // yellow on blue
  write_text(video, 24, 79, "Z", 0x4F);    // white on red, in the last cell
  video.set_cursor_position(5, 10);
  video.set_cursor_visible(true);

  ScreenRenderer renderer(kTrueColour, {});
  TestTerminal terminal(25, 80);
  const std::string bytes = renderer.render(video.snapshot(), true);
  terminal.write(bytes);
  EXPECT_EQ(stray_control(bytes), "");

  EXPECT_EQ(terminal.glyph(2, 3), U'H');
  EXPECT_EQ(terminal.glyph(2, 7), U'o');
  EXPECT_EQ(terminal.foreground_rgb(2, 3), 0xFFFF55u);
  EXPECT_EQ(terminal.background_rgb(2, 3), 0x0000AAu);
  EXPECT_EQ(terminal.foreground_rgb(0, 0), 0xAAAAAAu);
  EXPECT_EQ(terminal.background_rgb(0, 0), 0x000000u);
  EXPECT_EQ(terminal.glyph(24, 79), U'Z');
  EXPECT_EQ(terminal.background_rgb(24, 79), 0xAA0000u);
  EXPECT_EQ(terminal.cursor().row, 5);
  EXPECT_EQ(terminal.cursor().col, 10);
  EXPECT_TRUE(terminal.cursor_visible());

  video.set_cursor_visible(false);
  terminal.write(renderer.render(video.snapshot(), true));
  EXPECT_FALSE(terminal.cursor_visible());
}

TEST(ScreenRenderer, SixteenColourSgr) {
  Video video;
  write_text(video, 0, 0, "A", 0x1E);  // yellow (bright brown) on blue
  write_text(video, 0, 1, "B", 0x64);  // red on brown
  ScreenRenderer renderer(kSixteenColours, {});
  TestTerminal terminal(25, 80);
  terminal.write(renderer.render(video.snapshot(), true));
  EXPECT_EQ(terminal.foreground_index(0, 0), 11);  // bright yellow
  EXPECT_EQ(terminal.background_index(0, 0), 4);   // blue
  EXPECT_EQ(terminal.foreground_index(0, 1), 1);   // red
  EXPECT_EQ(terminal.background_index(0, 1), 3);   // yellow, the 16-colour brown
}

TEST(ScreenRenderer, EveryCodeIsItsGlyph) {
  Video video;
  for (int code = 0; code < 256; ++code) {
    video.write_cell(code / 80, code % 80, static_cast<std::uint8_t>(code), 0x07);
  }
  ScreenRenderer renderer(kTrueColour, {});
  TestTerminal terminal(25, 80);
  terminal.write(renderer.render(video.snapshot(), true));
  for (int code = 0; code < 256; ++code) {
    const char32_t expected = cp437_to_unicode(static_cast<std::uint8_t>(code));
    EXPECT_EQ(terminal.glyph(code / 80, code % 80), expected) << "code " << code;
  }
}

// A screen full of the control codes must never act on the terminal: no bell, no line feed,
// no carriage return, no escape; only their glyphs.
TEST(ScreenRenderer, ControlCodesOnScreenEmitNoControlBytes) {
  Video video;
  std::vector<std::uint8_t> codes;
  for (int c = 0; c < 32; ++c) codes.push_back(static_cast<std::uint8_t>(c));
  codes.push_back(127);
  for (int i = 0; i < kTextRows * 80; ++i) {
    video.write_cell(i / 80, i % 80, codes[static_cast<std::size_t>(i) % codes.size()],
                     static_cast<std::uint8_t>(0x80 | (i & 0x7F)));  // blinking, every colour
  }
  video.set_cursor_position(3, 4);
  for (TerminalCapabilities caps : {kTrueColour, kSixteenColours}) {
    ScreenRenderer renderer(caps, {});
    TestTerminal terminal(25, 80);
    const std::string visible = renderer.render(video.snapshot(), true);
    const std::string hidden = renderer.render(video.snapshot(), false);
    EXPECT_EQ(stray_control(visible), "");
    EXPECT_EQ(stray_control(hidden), "");
    terminal.write(visible);
    EXPECT_EQ(terminal.bells(), 0);
    for (int i = 0; i < kTextRows * 80; ++i) {
      const auto code = codes[static_cast<std::size_t>(i) % codes.size()];
      ASSERT_EQ(terminal.glyph(i / 80, i % 80), cp437_to_unicode(code)) << i;
    }
    EXPECT_EQ(terminal.cursor().row, 3);
    EXPECT_EQ(terminal.cursor().col, 4);
  }
}

TEST(ScreenRenderer, WritesOnlyWhatChanged) {
  Video video;
  write_text(video, 0, 0, "first screen", 0x07);
  ScreenRenderer renderer(kTrueColour, {});
  TestTerminal terminal(25, 80);
  terminal.write(renderer.render(video.snapshot(), true));
  EXPECT_EQ(renderer.render(video.snapshot(), true), "");

  video.write_cell(10, 40, 'x', 0x2F);
  const std::string change = renderer.render(video.snapshot(), true);
  EXPECT_LT(change.size(), 60u) << change;
  terminal.write(change);
  EXPECT_EQ(terminal.glyph(10, 40), U'x');
  EXPECT_EQ(terminal.background_rgb(10, 40), 0x00AA00u);
  EXPECT_EQ(terminal.glyph(0, 0), U'f');

  // A resize redraws everything.
  renderer.set_size({30, 100, 0, 0});
  const std::string full = renderer.render(video.snapshot(), true);
  EXPECT_GT(full.size(), 2000u);
}

TEST(ScreenRenderer, FortyColumnsAtDoubleWidth) {
  Video video(Adapter::colour, 1);
  write_text(video, 1, 5, "AB", 0x1F);
  video.set_cursor_position(1, 6);
  ScreenRenderer renderer(kTrueColour, {});
  TestTerminal terminal(25, 80);
  terminal.write(renderer.render(video.snapshot(), true));
  EXPECT_EQ(terminal.glyph(1, 10), U'A');
  EXPECT_EQ(terminal.glyph(1, 11), U' ');
  EXPECT_EQ(terminal.background_rgb(1, 11), 0x0000AAu);
  EXPECT_EQ(terminal.glyph(1, 12), U'B');
  EXPECT_EQ(terminal.cursor().col, 12);
}

TEST(ScreenRenderer, BlinkingCellsFollowThePhase) {
  Video video;
  write_text(video, 0, 0, "X", 0x87);
  write_text(video, 0, 1, "Y", 0x07);
  ScreenRenderer renderer(kTrueColour, {});
  TestTerminal terminal(25, 80);
  terminal.write(renderer.render(video.snapshot(), true));
  EXPECT_TRUE(renderer.showing_blink());
  EXPECT_EQ(terminal.glyph(0, 0), U'X');
  terminal.write(renderer.render(video.snapshot(), false));
  EXPECT_EQ(terminal.glyph(0, 0), U' ');
  EXPECT_EQ(terminal.glyph(0, 1), U'Y');

  video.write_cell(0, 0, 'X', 0x07);
  terminal.write(renderer.render(video.snapshot(), false));
  EXPECT_FALSE(renderer.showing_blink());
}

TEST(ScreenRenderer, GraphicsAsBrailleWithTheTextLayerOver) {
  Video video(Adapter::colour, 4);
  // Terminal cell (0, 0) covers pixels x 0-3, y 0-7; each braille dot a 2 x 2 block.
  video.plot(0, 0, 1);                 // dot 1, cyan
  video.plot(3, 7, 2);                 // dot 8, magenta
  video.plot(2, 6, 2);                 // dot 8 again: magenta has most lit pixels
  video.plot(4, 0, 3);                 // cell (0, 1), dot 1, white
  write_text(video, 2, 1, "A", 0x03);  // text column 1 is terminal columns 2 and 3
  ScreenRenderer renderer(kTrueColour, {});
  TestTerminal terminal(25, 80);
  const std::string bytes = renderer.render(video.snapshot(), true);
  EXPECT_EQ(stray_control(bytes), "");
  terminal.write(bytes);
  EXPECT_EQ(terminal.glyph(0, 0), static_cast<char32_t>(0x2800 + 0x01 + 0x80));
  EXPECT_EQ(terminal.foreground_rgb(0, 0), 0xFF55FFu);
  EXPECT_EQ(terminal.glyph(0, 1), static_cast<char32_t>(0x2801));
  EXPECT_EQ(terminal.foreground_rgb(0, 1), 0xFFFFFFu);
  EXPECT_EQ(terminal.glyph(0, 2), U' ');
  EXPECT_EQ(terminal.glyph(2, 2), U'A');
  EXPECT_EQ(terminal.foreground_rgb(2, 2), 0xFFFFFFu);
  EXPECT_FALSE(terminal.cursor_visible());
}

TEST(ScreenRenderer, TooSmallAsksForMoreAndSaysSo) {
  Video video;
  write_text(video, 0, 0, "screen", 0x07);
  ScreenRenderer renderer(kTrueColour, {24, 80, 0, 0});
  TestTerminal terminal(24, 80);
  const std::string bytes = renderer.render(video.snapshot(), true);
  EXPECT_NE(bytes.find("\x1b[8;25;80t"), std::string::npos);
  terminal.write(bytes);
  EXPECT_EQ(terminal.glyph(0, 0), U'T');
  EXPECT_EQ(terminal.glyph(1, 0), U'P');
  EXPECT_EQ(renderer.render(video.snapshot(), true), "");  // waits

  renderer.set_size({25, 80, 0, 0});
  TestTerminal bigger(25, 80);
  bigger.write(renderer.render(video.snapshot(), true));
  EXPECT_EQ(bigger.glyph(0, 0), U's');
}

TEST(ScreenRenderer, TheSizeMessageFitsTheTerminalItIsShownOn) {
  const struct {
    int columns;
    int rows;
    const char* must_say;  // a phrase that one of its lines holds
  } cases[] = {
      {79, 25, "Please make it at least 80 x 25 (columns x rows)."},
      {80, 24, "The program goes on as soon as it is."},
      {40, 10, "This terminal is 40 x 10."},
      {20, 5, "make this terminal"},  // the whole message needs more than five rows of 20
      {12, 2, "Needs 80 x"},
      {5, 1, "80x25"},
      {3, 1, "80x"},
      {1, 1, "8"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.columns << " x " << c.rows);
    const std::vector<std::string> lines = ScreenRenderer::size_message({c.rows, c.columns, 0, 0});
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(static_cast<int>(lines.size()), c.rows);
    std::string all;
    for (const std::string& line : lines) {
      EXPECT_LE(static_cast<int>(line.size()), c.columns) << line;
      all += line + " ";
    }
    EXPECT_NE(all.find(c.must_say), std::string::npos) << all;

    // On a terminal of that size nothing wraps or scrolls: every line is where it was put.
    Video video;
    ScreenRenderer renderer(kTrueColour, {c.rows, c.columns, 0, 0});
    TestTerminal terminal(c.rows, c.columns);
    terminal.write(renderer.render(video.snapshot(), true));
    for (std::size_t row = 0; row < lines.size(); ++row) {
      EXPECT_EQ(terminal.glyph(static_cast<int>(row), 0), static_cast<char32_t>(lines[row][0]));
    }
  }
}

TEST(ScreenRenderer, SixelDrawsExactPixels) {
  Video video(Adapter::colour, 4);
  for (int x = 0; x < 320; ++x) video.plot(x, x % 200, static_cast<std::uint8_t>(1 + x % 3));
  write_text(video, 0, 0, "T", 0x03);
  ScreenRenderer renderer({true, true}, {25, 80, 800, 500});  // 10 x 20 pixel cells
  const std::string bytes = renderer.render(video.snapshot(), true);
  EXPECT_EQ(stray_control(bytes), "");
  const std::size_t start = bytes.find("\x1bP");
  const std::size_t end = bytes.find("\x1b\\", start);
  ASSERT_NE(start, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  std::string sixel = bytes.substr(start, end + 2 - start);

  unsigned char* pixels = nullptr;
  unsigned char* palette = nullptr;
  int width = 0, height = 0, colours = 0;
  ASSERT_EQ(sixel_decode_raw(reinterpret_cast<unsigned char*>(sixel.data()),
                             static_cast<int>(sixel.size()), &pixels, &width, &height, &palette,
                             &colours, nullptr),
            SIXEL_OK);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 400);
  const auto snap = video.snapshot();
  auto rgb_at = [&](int x, int y) {
    const unsigned char* p = palette + 3 * pixels[y * width + x];
    return (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  };
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto colour = pixels::graphics_palette(4)[snap.pixel(x / 2, y / 2)];
      // Sixel colours are percentages: each channel within rounding of its 8-bit value.
      const std::uint32_t got = rgb_at(x, y), want = pixels::cga_rgb(colour);
      for (int shift : {0, 8, 16}) {
        if (std::abs(static_cast<int>((got >> shift) & 0xFF) -
                     static_cast<int>((want >> shift) & 0xFF)) > 3) {
          ++wrong;
          break;
        }
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  std::free(pixels);
  std::free(palette);

  // The text layer is drawn over the image; an unchanged screen writes nothing.
  EXPECT_NE(bytes.find('T', end), std::string::npos);
  EXPECT_EQ(renderer.render(video.snapshot(), true), "");
}

// What a sixel terminal shows: each image painted at the top left of the cell the cursor is
// in, over what was there.
class SixelCanvas {
 public:
  SixelCanvas(int width, int height, int cell_height)
      : width_(width),
        height_(height),
        cell_height_(cell_height),
        rgb_(static_cast<std::size_t>(width * height), 0) {}

  // Paints every image in `bytes`; how many it painted, and the tallest, in pixels.
  std::pair<int, int> paint(const std::string& bytes) {
    int images = 0, tallest = 0;
    for (std::size_t start = bytes.find("\x1bP"); start != std::string::npos;
         start = bytes.find("\x1bP", start + 1)) {
      // The cursor: the last "Esc [ row ; 1 H" before the image.
      const std::size_t cup = bytes.rfind("\x1b[", start);
      const int row = std::atoi(bytes.c_str() + cup + 2) - 1;
      const std::size_t end = bytes.find("\x1b\\", start);
      std::string sixel = bytes.substr(start, end + 2 - start);
      unsigned char* pixels = nullptr;
      unsigned char* palette = nullptr;
      int width = 0, height = 0, colours = 0;
      if (sixel_decode_raw(reinterpret_cast<unsigned char*>(sixel.data()),
                           static_cast<int>(sixel.size()), &pixels, &width, &height, &palette,
                           &colours, nullptr) != SIXEL_OK) {
        return {-1, 0};
      }
      for (int y = 0; y < height && row * cell_height_ + y < height_; ++y) {
        for (int x = 0; x < width && x < width_; ++x) {
          const unsigned char* p = palette + 3 * pixels[y * width + x];
          rgb_[static_cast<std::size_t>((row * cell_height_ + y) * width_ + x)] =
              (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        }
      }
      std::free(pixels);
      std::free(palette);
      ++images;
      tallest = std::max(tallest, height);
    }
    return {images, tallest};
  }

  // Pixels that are not the PC's colour at `scale` (sixel colours are percentages: each
  // channel within rounding of its 8-bit value).
  int wrong_pixels(const VideoSnapshot& snap, int scale) const {
    int wrong = 0;
    for (int y = 0; y < snap.pixel_height * scale; ++y) {
      for (int x = 0; x < snap.pixel_width * scale; ++x) {
        const std::uint32_t want =
            pixels::cga_rgb(pixels::graphics_palette(4)[snap.pixel(x / scale, y / scale)]);
        const std::uint32_t got = rgb_[static_cast<std::size_t>(y * width_ + x)];
        for (int shift : {0, 8, 16}) {
          if (std::abs(static_cast<int>((got >> shift) & 0xFF) -
                       static_cast<int>((want >> shift) & 0xFF)) > 3) {
            ++wrong;
            break;
          }
        }
      }
    }
    return wrong;
  }

 private:
  int width_, height_, cell_height_;
  std::vector<std::uint32_t> rgb_;
};

struct CellSize {
  const char* name;
  TerminalSize size;
  int scale;
};

void PrintTo(const CellSize& c, std::ostream* os) {
  *os << c.name;
}

class SixelBands : public testing::TestWithParam<CellSize> {};

// Where the terminal tells its cell size, a change sends only a band of whole cell rows and
// whole sixel rows; painted where the terminal paints it, the screen is the PC's, pixel for
// pixel. Text over the band is drawn again.
TEST_P(SixelBands, ChangesSendOnlyTheirRowsAndTheScreenStaysExact) {
  const CellSize& c = GetParam();
  const int cell_height = c.size.pixel_height / c.size.rows;
  Video video(Adapter::colour, 4);
  for (int i = 0; i < 500; ++i) {
    video.plot((i * 97) % 320, (i * 31) % 200, static_cast<std::uint8_t>(1 + i % 3));
  }
  const int text_row = 51 * c.scale / cell_height;  // the terminal row over the middle line
  write_text(video, text_row, 3, "T", 0x03);
  ScreenRenderer renderer({true, true}, c.size);
  SixelCanvas canvas(c.size.pixel_width, c.size.pixel_height, cell_height);
  const auto [first_images, first_height] = canvas.paint(renderer.render(video.snapshot(), true));
  EXPECT_EQ(first_images, 1);
  EXPECT_EQ(first_height, 200 * c.scale);

  // Lines in the middle rows, then at the top and at the bottom edge.
  for (const auto& [y0, y1] : {std::pair{49, 53}, std::pair{0, 3}, std::pair{190, 199}}) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = 20; x < 300; ++x) video.plot(x, y, static_cast<std::uint8_t>(1 + y % 3));
    }
    const std::string bytes = renderer.render(video.snapshot(), true);
    const auto [images, height] = canvas.paint(bytes);
    EXPECT_EQ(images, 1) << y0;
    EXPECT_LT(height, 100 * c.scale) << y0;
    EXPECT_EQ(canvas.wrong_pixels(video.snapshot(), c.scale), 0) << y0;
    EXPECT_EQ(bytes.find('T') != std::string::npos, y0 == 49) << y0;
  }
}

const CellSize kCellSizes[] = {
    {"ten_by_twenty", {25, 80, 800, 500}, 2},
    {"six_by_thirteen", {25, 80, 480, 325}, 1},
    {"nine_by_seventeen", {25, 80, 720, 425}, 2},  // odd cell rows start between image rows
};

INSTANTIATE_TEST_SUITE_P(Cells, SixelBands, testing::ValuesIn(kCellSizes),
                         [](const testing::TestParamInfo<CellSize>& param_info) {
                           return std::string(param_info.param.name);
                         });

TEST(ScreenRenderer, RestoreLeavesTheScreenAbove) {
  const std::string tall = ScreenRenderer::restore_sequence(40);
  EXPECT_NE(tall.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(tall.find("\x1b[0m"), std::string::npos);
  EXPECT_NE(tall.find("\x1b[26;1H"), std::string::npos);
  EXPECT_NE(ScreenRenderer::restore_sequence(25).find("\x1b[25;1H\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pc::host
