#include "pc/host/terminal/screen_renderer.h"

#include <gtest/gtest.h>
#include <sixel.h>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <utility>
#include <vector>

#include "pc/cp437.h"
#include "pc/testing/test_terminal.h"

namespace pc::host {
namespace {

using testing_terminal::stray_control;
using testing_terminal::TestTerminal;

// Sixel is off in both sets, so a graphics screen rendered with either comes out as braille cells
// that TestTerminal can read back.
constexpr TerminalCapabilities kTrueColour{true, false};
constexpr TerminalCapabilities kSixteenColours{false, false};

// Writes one cell per character to the right of `column`, without wrapping to the next row. The
// cast keeps codes above 127 from turning negative where char is signed.
void write_text(Video& video, int row, int column, std::string_view text, std::uint8_t attribute) {
  for (char c : text) video.write_cell(row, column++, static_cast<std::uint8_t>(c), attribute);
}

// The high digit of an attribute is the background and the low digit the foreground: 0x1E is 14 on
// 1, 0x4F is 15 on 4. The empty size stands for the defaults, 25 rows of 80 with no pixel size,
// which just fits.
TEST(ScreenRenderer, TextColoursAndCursorInTrueColour) {
  Video video;
  write_text(video, 2, 3, "Hello", 0x1E);  // yellow on blue
  // The last cell is the one where a terminal with autowrap on could scroll. The renderer switches
  // autowrap off and then treats the cursor position as unknown, so the move to (5, 10) has to be
  // sent in full.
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
  // A cell nobody wrote to has the default light grey on black.
  EXPECT_EQ(terminal.foreground_rgb(0, 0), 0xAAAAAAu);
  EXPECT_EQ(terminal.background_rgb(0, 0), 0x000000u);
  EXPECT_EQ(terminal.glyph(24, 79), U'Z');
  EXPECT_EQ(terminal.background_rgb(24, 79), 0xAA0000u);
  EXPECT_EQ(terminal.cursor().row, 5);
  EXPECT_EQ(terminal.cursor().col, 10);
  EXPECT_TRUE(terminal.cursor_visible());

  // No cell differs between the two snapshots, so the second output has only the cursor to change.
  video.set_cursor_visible(false);
  terminal.write(renderer.render(video.snapshot(), true));
  EXPECT_FALSE(terminal.cursor_visible());
}

// CGA and SGR number their colours differently, so each index goes through kAnsiOfCga. Foreground
// 14 is 8 + 6: entry 6 is 3, sent as 90 + 3 = 93, which is index 11. Background 1 becomes 44,
// index 4. For 0x64, foreground 4 becomes 31 and background 6 becomes 43.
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

// The 256 codes run over the first rows in order: three full rows of 80 and 16 cells of the
// fourth, so code 255 is at row 3, column 15.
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
  // 127 is DEL, the one control code outside 0 to 31 in ASCII.
  codes.push_back(127);
  // The codes repeat every 33 cells and the attributes every 128. The two lengths share no factor,
  // so a code meets a different attribute on each pass.
  for (int i = 0; i < kTextRows * 80; ++i) {
    video.write_cell(i / 80, i % 80, codes[static_cast<std::size_t>(i) % codes.size()],
                     static_cast<std::uint8_t>(0x80 | (i & 0x7F)));  // blinking, every colour
  }
  video.set_cursor_position(3, 4);
  for (TerminalCapabilities caps : {kTrueColour, kSixteenColours}) {
    ScreenRenderer renderer(caps, {});
    TestTerminal terminal(25, 80);
    const std::string visible = renderer.render(video.snapshot(), true);
    // This is the difference from the visible phase, not a full frame. It is checked for control
    // bytes but not written, so the glyphs below are those of the visible phase.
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

// An unchanged snapshot must give an empty string: no cell, pen, cursor position or cursor state
// differs from what the renderer remembers.
TEST(ScreenRenderer, WritesOnlyWhatChanged) {
  Video video;
  write_text(video, 0, 0, "first screen", 0x07);
  ScreenRenderer renderer(kTrueColour, {});
  TestTerminal terminal(25, 80);
  terminal.write(renderer.render(video.snapshot(), true));
  EXPECT_EQ(renderer.render(video.snapshot(), true), "");

  video.write_cell(10, 40, 'x', 0x2F);
  const std::string change = renderer.render(video.snapshot(), true);
  // The jump to row 11, column 41 takes 8 bytes, the two new colours 32 and the glyph 1, 41 in
  // all. The limit leaves room to put the cursor back, but not to write a row again.
  EXPECT_LT(change.size(), 60u) << change;
  terminal.write(change);
  EXPECT_EQ(terminal.glyph(10, 40), U'x');
  EXPECT_EQ(terminal.background_rgb(10, 40), 0x00AA00u);
  EXPECT_EQ(terminal.glyph(0, 0), U'f');

  // A resize redraws everything.
  renderer.set_size({30, 100, 0, 0});
  // The area drawn stays 80 x 25 on the larger terminal. Its 2000 cells take at least one byte
  // each, and the clearing sequence comes on top.
  const std::string full = renderer.render(video.snapshot(), true);
  EXPECT_GT(full.size(), 2000u);
}

// In a 40-column mode PC column c takes terminal columns 2c and 2c + 1, the second a blank in the
// same background. So "A" at 5 is at 10 with its blank at 11, and a cursor at 6 goes to 12.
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

// A renderer that composes only the rows that changed leaves the terminal exactly as one that
// redraws everything each time, through changes of a row, of the blink phase, of the width and
// of the mode, and the cursor's moves.
TEST(ScreenRenderer, RowsKeptFromTheLastFrameShowWhatAWholeRedrawShows) {
  Video video;
  ScreenRenderer kept(kTrueColour, {});
  ScreenRenderer whole(kTrueColour, {});
  TestTerminal kept_terminal(25, 80);
  TestTerminal whole_terminal(25, 80);
  struct Step {
    const char* what;
    void (*change)(Video&);
    bool blink_visible;
  };
  const Step steps[] = {
      {"first screen", [](Video& v) { write_text(v, 3, 0, "status 1.00", 0x1E); }, true},
      {"one row", [](Video& v) { write_text(v, 3, 7, "1.01", 0x1E); }, true},
      {"unchanged", [](Video&) {}, true},
      {"blinking cell", [](Video& v) { write_text(v, 10, 5, "B", 0x8F); }, true},
      {"blink's other half", [](Video&) {}, false},
      {"a row beside it, same half", [](Video& v) { write_text(v, 11, 0, "next", 0x07); }, false},
      {"blink back", [](Video&) {}, true},
      {"blink ends", [](Video& v) { write_text(v, 10, 5, "B", 0x0F); }, false},
      {"cursor moves",
       [](Video& v) {
         v.set_cursor_position(20, 30);
         write_text(v, 20, 29, ">", 0x70);
       },
       true},
      {"forty columns",
       [](Video& v) {
         v.set_mode(1);
         write_text(v, 2, 2, "wide", 0x2F);
       },
       true},
      {"forty, one row", [](Video& v) { write_text(v, 2, 3, "I", 0x2F); }, true},
      {"graphics",
       [](Video& v) {
         v.set_mode(4);
         v.plot(5, 5, 2);
       },
       true},
      {"text again",
       [](Video& v) {
         v.set_mode(3);
         write_text(v, 0, 0, "back", 0x07);
       },
       true},
      {"text again, one row", [](Video& v) { write_text(v, 0, 4, "!", 0x0C); }, true},
  };
  for (const Step& step : steps) {
    step.change(video);
    kept_terminal.write(kept.render(video.snapshot(), step.blink_visible));
    whole.invalidate();
    whole_terminal.write(whole.render(video.snapshot(), step.blink_visible));
    EXPECT_EQ(kept.showing_blink(), whole.showing_blink()) << step.what;
    // What a cell shows: its glyph and its colours.
    const auto look = [](const TestTerminal& terminal, int row, int column) {
      return std::tuple(terminal.glyph(row, column), terminal.foreground_rgb(row, column),
                        terminal.background_rgb(row, column));
    };
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        ASSERT_EQ(look(kept_terminal, row, column), look(whole_terminal, row, column))
            << step.what << " at " << row << ", " << column;
      }
    }
    EXPECT_EQ(kept_terminal.cursor().row, whole_terminal.cursor().row) << step.what;
    EXPECT_EQ(kept_terminal.cursor().col, whole_terminal.cursor().col) << step.what;
  }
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
  // A braille glyph is U+2800 plus one bit per dot: dot 1 is 0x01 and dot 8 is 0x80. Both dots are
  // lit here, but a cell has a single foreground, and magenta wins by two pixels to one.
  EXPECT_EQ(terminal.glyph(0, 0), static_cast<char32_t>(0x2800 + 0x01 + 0x80));
  EXPECT_EQ(terminal.foreground_rgb(0, 0), 0xFF55FFu);
  EXPECT_EQ(terminal.glyph(0, 1), static_cast<char32_t>(0x2801));
  EXPECT_EQ(terminal.foreground_rgb(0, 1), 0xFFFFFFu);
  // A cell without lit pixels is a plain space, not the empty braille pattern U+2800.
  EXPECT_EQ(terminal.glyph(0, 2), U' ');
  EXPECT_EQ(terminal.glyph(2, 2), U'A');
  EXPECT_EQ(terminal.foreground_rgb(2, 2), 0xFFFFFFu);
  // The renderer hides the terminal's cursor in graphics modes, whatever the snapshot says of it.
  EXPECT_FALSE(terminal.cursor_visible());
}

// One row short is enough to get the message instead of the screen. Its first two lines begin with
// "This" and "Please", hence the T and the P.
TEST(ScreenRenderer, TooSmallAsksForMoreAndSaysSo) {
  Video video;
  write_text(video, 0, 0, "screen", 0x07);
  ScreenRenderer renderer(kTrueColour, {24, 80, 0, 0});
  TestTerminal terminal(24, 80);
  const std::string bytes = renderer.render(video.snapshot(), true);
  // The request asks for the larger of the present and the needed size in each direction, so it
  // never asks the terminal to shrink.
  EXPECT_NE(bytes.find("\x1b[8;25;80t"), std::string::npos);
  terminal.write(bytes);
  EXPECT_EQ(terminal.glyph(0, 0), U'T');
  EXPECT_EQ(terminal.glyph(1, 0), U'P');
  EXPECT_EQ(renderer.render(video.snapshot(), true), "");  // waits

  // A new size makes the renderer forget the message and the old frame, so the next output clears
  // and draws everything. It can therefore go to a fresh terminal.
  renderer.set_size({25, 80, 0, 0});
  TestTerminal bigger(25, 80);
  bigger.write(renderer.render(video.snapshot(), true));
  EXPECT_EQ(bigger.glyph(0, 0), U's');
}

TEST(ScreenRenderer, TheSizeMessageFitsTheTerminalItIsShownOn) {
  // The cases go from the full message, one column or one row short, down to a cut "80x25". At 12
  // x 2 "Needs 80 x 25" is 13 characters, so it wraps into "Needs 80 x" and "25". At 3 x 1 no form
  // fits and the last is cut to "80x".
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
    // TerminalSize takes the rows first, while the table above gives the columns first.
    const std::vector<std::string> lines = ScreenRenderer::size_message({c.rows, c.columns, 0, 0});
    ASSERT_FALSE(lines.empty());
    EXPECT_LE(static_cast<int>(lines.size()), c.rows);
    std::string all;
    for (const std::string& line : lines) {
      EXPECT_LE(static_cast<int>(line.size()), c.columns) << line;
      // Joining the lines with spaces lets a phrase be found where wrapping splits it: at 20
      // columns "make this" ends one line and "terminal" starts the next.
      all += line + " ";
    }
    EXPECT_NE(all.find(c.must_say), std::string::npos) << all;

    // On a terminal of that size nothing wraps or scrolls: every line is where it was put.
    Video video;
    ScreenRenderer renderer(kTrueColour, {c.rows, c.columns, 0, 0});
    TestTerminal terminal(c.rows, c.columns);
    terminal.write(renderer.render(video.snapshot(), true));
    // Had a line wrapped or the terminal scrolled, some row would begin with another character
    // than its own line does.
    for (std::size_t row = 0; row < lines.size(); ++row) {
      EXPECT_EQ(terminal.glyph(static_cast<int>(row), 0), static_cast<char32_t>(lines[row][0]));
    }
  }
}

// What a sixel terminal of 25 rows shows of the renderer's bytes, pixel by pixel: each image
// painted from the top left of the cell the cursor is in, over what was there; a scroll down in
// a scrolling region (SD) moving the region's pixels with its rows, as it moves an image (the
// terminals keep images with their cells; xterm scrolls the window's pixels); Esc [ 2 J clearing.
// It counts what would go wrong on a real terminal: characters written (none may go over the
// image) and images that would scroll it.
class SixelTerminal {
 public:
  static constexpr std::uint32_t kUnpainted = 0xFF000000;

  SixelTerminal(int cell_width, int cell_height)
      : cell_width_(cell_width),
        cell_height_(cell_height),
        width_(kTerminalColumns * cell_width),
        height_(kTerminalRows * cell_height),
        rgb_(static_cast<std::size_t>(width_ * height_), kUnpainted) {}

  struct Counts {
    int images = 0;
    int tallest = 0;     // in pixels
    int characters = 0;  // printable characters written
    int scrolls = 0;     // images that would scroll the terminal
  };

  Counts write(const std::string& bytes) {
    Counts counts;
    for (std::size_t i = 0; i < bytes.size();) {
      if (bytes[i] != '\x1b') {
        ++counts.characters;
        ++i;
        continue;
      }
      if (bytes[i + 1] == 'P') {
        const std::size_t end = bytes.find("\x1b\\", i);
        paint(bytes.substr(i, end + 2 - i), counts);
        i = end + 2;
        continue;
      }
      // Esc [ parameters final
      std::size_t j = i + 2;
      while (static_cast<unsigned char>(bytes[j]) < 0x40) ++j;
      csi(bytes.substr(i + 2, j - i - 2), bytes[j]);
      i = j + 1;
    }
    return counts;
  }

  // Pixels of the 80 x 25 cells that are not the PC's screen, every terminal cell the PC's
  // pixels that fall in it: its column c the 4 (of 640: 8) pixels from 4c, its row r the 8 pixel
  // rows from 8r, each terminal pixel the one it lies over (sixel colours are percentages: each
  // channel within rounding of its 8-bit value).
  int wrong_pixels(const VideoSnapshot& snap) const {
    const int across = snap.pixel_width / kTerminalColumns;
    const auto palette = pixels::graphics_palette(snap.mode);
    int wrong = 0;
    for (int y = 0; y < height_; ++y) {
      for (int x = 0; x < width_; ++x) {
        const int px = x / cell_width_ * across + x % cell_width_ * across / cell_width_;
        const int py = y / cell_height_ * 8 + y % cell_height_ * 8 / cell_height_;
        const std::uint32_t want = pixels::cga_rgb(palette[snap.pixel(px, py)]);
        const std::uint32_t got = rgb_[static_cast<std::size_t>(y * width_ + x)];
        for (int shift : {0, 8, 16, 24}) {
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
  void csi(const std::string& parameters, char final) {
    std::vector<int> p;
    for (std::size_t at = 0; at <= parameters.size();) {
      const std::size_t semicolon = std::min(parameters.find(';', at), parameters.size());
      p.push_back(std::atoi(parameters.substr(at, semicolon - at).c_str()));
      at = semicolon + 1;
    }
    const auto param = [&](std::size_t n, int otherwise) {
      return n < p.size() && p[n] > 0 ? p[n] : otherwise;
    };
    if (final == 'H') {
      row_ = param(0, 1) - 1;
    } else if (final == 'r') {
      top_ = param(0, 1) - 1;
      bottom_ = param(1, kTerminalRows) - 1;
      row_ = 0;
    } else if (final == 'T') {
      const int lines = param(0, 1) * cell_height_;
      for (int y = (bottom_ + 1) * cell_height_ - 1; y >= top_ * cell_height_; --y) {
        for (int x = 0; x < width_; ++x) {
          rgb_[static_cast<std::size_t>(y * width_ + x)] =
              y - lines >= top_ * cell_height_
                  ? rgb_[static_cast<std::size_t>((y - lines) * width_ + x)]
                  : kUnpainted;
        }
      }
    } else if (final == 'J' && parameters == "2") {
      std::fill(rgb_.begin(), rgb_.end(), kUnpainted);
    }
  }

  void paint(std::string sixel, Counts& counts) {
    unsigned char* pixels = nullptr;
    unsigned char* palette = nullptr;
    int width = 0, height = 0, colours = 0;
    ASSERT_EQ(sixel_decode_raw(reinterpret_cast<unsigned char*>(sixel.data()),
                               static_cast<int>(sixel.size()), &pixels, &width, &height, &palette,
                               &colours, nullptr),
              SIXEL_OK);
    ASSERT_LE(width, width_);
    // xterm scrolls at a graphics new line after a band that reaches the last row; terminals
    // that put the cursor below an image scroll for an image that ends in it.
    const int last_row = kTerminalRows - 1;
    const int rows_down = (row_ * cell_height_ + height + cell_height_ - 1) / cell_height_;
    if (rows_down > last_row) ++counts.scrolls;
    for (int y = 0; y < height && row_ * cell_height_ + y < height_; ++y) {
      for (int x = 0; x < width; ++x) {
        const unsigned char* p = palette + 3 * pixels[y * width + x];
        rgb_[static_cast<std::size_t>((row_ * cell_height_ + y) * width_ + x)] =
            (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
      }
    }
    std::free(pixels);
    std::free(palette);
    ++counts.images;
    counts.tallest = std::max(counts.tallest, height);
    row_ = -1000;  // where an image leaves the cursor is the terminal's matter
  }

  const int cell_width_, cell_height_, width_, height_;
  std::vector<std::uint32_t> rgb_;
  int row_ = 0;
  int top_ = 0, bottom_ = kTerminalRows - 1;
};

struct CellSize {
  const char* name;
  int width;
  int height;
};

// GoogleTest finds this by the type's namespace and prints the name for a failing parameter
// instead of its raw bytes.
void PrintTo(const CellSize& c, std::ostream* os) {
  *os << c.name;
}

// The text area as xterm tells it: the cells and its border of 2 pixels each side.
TerminalSize xterm_size(const CellSize& c) {
  return {kTerminalRows, kTerminalColumns, kTerminalColumns * c.width + 4,
          kTerminalRows * c.height + 4};
}

// A graphics screen with text in the first and last rows and columns, lines along the edges
// and dots, and the cursor block a program draws.
void draw_test_screen(Video& video) {
  const int width = video.snapshot().pixel_width;
  for (int i = 0; i < 500; ++i) {
    video.plot((i * 97) % width, (i * 31) % 200, static_cast<std::uint8_t>(1 + i % 3));
  }
  for (int x = 0; x < width; ++x) {
    video.plot(x, 0, 1);
    video.plot(x, 199, 2);
  }
  for (int y = 0; y < 200; ++y) {
    video.plot(0, y, 3);
    video.plot(width - 1, y, 1);
  }
  const int columns = video.columns();
  write_text(video, 0, 0, "TOP", 0x03);
  write_text(video, 18, 10, "by HOLLIDGE", 0x02);
  write_text(video, 20, 0, "SPEED IN WPM (5-25)?", 0x03);
  write_text(video, 24, columns - 6, "BOTTOM", 0x01);
  video.set_cursor_position(20, 21);
  video.invert_cell_pixels(20, 21, 3);
}

class SixelScreen : public testing::TestWithParam<CellSize> {};

// The graphics screen is one image over the 80 x 25 cells, its text among its pixels: an 8 x 8
// text cell lands on its own terminal cell (two at 40 columns), no character is written over
// it, no image scrolls the terminal, and an unchanged screen writes nothing.
TEST_P(SixelScreen, IsTheWholeScreenOnTheTerminalsCells) {
  const CellSize& c = GetParam();
  for (const int mode : {4, 6}) {
    SCOPED_TRACE(mode);
    Video video(Adapter::colour, mode);
    draw_test_screen(video);
    ScreenRenderer renderer({true, true}, xterm_size(c));
    const std::string bytes = renderer.render(video.snapshot(), true);
    EXPECT_EQ(stray_control(bytes), "");
    SixelTerminal terminal(c.width, c.height);
    const SixelTerminal::Counts counts = terminal.write(bytes);
    EXPECT_EQ(counts.characters, 0);
    EXPECT_EQ(counts.scrolls, 0);
    EXPECT_EQ(terminal.wrong_pixels(video.snapshot()), 0);
    EXPECT_EQ(renderer.render(video.snapshot(), true), "");

    // The terminal's cursor is hidden: the program's own block is in the pixels.
    TestTerminal text(25, 80);
    text.write(bytes);
    EXPECT_FALSE(text.cursor_visible());
    for (int row = 0; row < 25; ++row) {
      for (int column = 0; column < 80; ++column) {
        ASSERT_EQ(text.glyph(row, column), U' ') << row << ", " << column;
      }
    }
  }
}

// Where the terminal tells its cell size, a change sends only the cell rows that changed
// (rounded to whole bands of six pixel rows within the screen); the last row goes by way of the
// row above. Painted where the terminal paints it, the screen stays the PC's, pixel for pixel.
TEST_P(SixelScreen, ChangesSendOnlyTheirRowsAndTheScreenStaysExact) {
  const CellSize& c = GetParam();
  Video video(Adapter::colour, 4);
  draw_test_screen(video);
  ScreenRenderer renderer({true, true}, xterm_size(c));
  SixelTerminal terminal(c.width, c.height);
  const auto first = terminal.write(renderer.render(video.snapshot(), true));
  EXPECT_EQ(first.scrolls, 0);

  // Lines in the middle rows, then at the top, at the bottom edge and in the text.
  for (const auto& [y0, y1] :
       {std::pair{49, 53}, std::pair{0, 3}, std::pair{190, 199}, std::pair{160, 160}}) {
    for (int y = y0; y <= y1; ++y) {
      for (int x = 20; x < 300; ++x) video.plot(x, y, static_cast<std::uint8_t>(1 + y % 3));
    }
    const std::string bytes = renderer.render(video.snapshot(), true);
    const auto counts = terminal.write(bytes);
    const int cell_rows = y1 / 8 - y0 / 8 + 1;
    EXPECT_EQ(counts.characters, 0) << y0;
    EXPECT_EQ(counts.scrolls, 0) << y0;
    EXPECT_EQ(counts.images, y1 / 8 == 24 ? 2 : 1) << y0;
    EXPECT_LE(counts.tallest, (cell_rows + (y1 / 8 == 24 ? 1 : 0)) * c.height + 5) << y0;
    EXPECT_EQ(terminal.wrong_pixels(video.snapshot()), 0) << y0;
  }
  EXPECT_EQ(renderer.render(video.snapshot(), true), "");
}

const CellSize kCellSizes[] = {
    {"six_by_thirteen", 6, 13},   // xterm's fixed font
    {"eight_by_sixteen", 8, 16},  // a text cell of 8 x 8 is 1 x 2 on the terminal
    {"eight_by_seventeen", 8, 17},
    {"nine_by_nineteen", 9, 19},  // neither a whole nor a half of a PC pixel
    {"ten_by_twenty", 10, 20},
};

INSTANTIATE_TEST_SUITE_P(Cells, SixelScreen, testing::ValuesIn(kCellSizes),
                         [](const testing::TestParamInfo<CellSize>& param_info) {
                           return std::string(param_info.param.name);
                         });

// A terminal that does not tell its size in pixels (ws_xpixel 0) gets twice the 320 x 200
// screen at its top left, the whole image at every change, and still no character over it.
TEST(ScreenRenderer, SixelWithoutTheCellSizeIsTwiceTheScreen) {
  Video video(Adapter::colour, 4);
  draw_test_screen(video);
  ScreenRenderer renderer({true, true}, {25, 80, 0, 0});
  const std::string bytes = renderer.render(video.snapshot(), true);
  EXPECT_EQ(stray_control(bytes), "");
  SixelTerminal terminal(8, 16);  // 640 x 400 is exactly these cells
  const auto counts = terminal.write(bytes);
  EXPECT_EQ(counts.images, 1);
  EXPECT_EQ(counts.tallest, 400);
  EXPECT_EQ(counts.characters, 0);
  EXPECT_EQ(terminal.wrong_pixels(video.snapshot()), 0);

  video.plot(100, 100, static_cast<std::uint8_t>(video.read_pixel(100, 100) ^ 1));
  const auto change = terminal.write(renderer.render(video.snapshot(), true));
  EXPECT_EQ(change.images, 1);
  EXPECT_EQ(change.tallest, 400);
  EXPECT_EQ(terminal.wrong_pixels(video.snapshot()), 0);
}

// With 40 rows the prompt goes to row 26, just below the screen. With 25 there is no such row, so
// the cursor goes to the last one and a line feed scrolls the screen up by one.
TEST(ScreenRenderer, RestoreLeavesTheScreenAbove) {
  const std::string tall = ScreenRenderer::restore_sequence(40);
  EXPECT_NE(tall.find("\x1b[?25h"), std::string::npos);
  EXPECT_NE(tall.find("\x1b[0m"), std::string::npos);
  EXPECT_NE(tall.find("\x1b[26;1H"), std::string::npos);
  EXPECT_NE(ScreenRenderer::restore_sequence(25).find("\x1b[25;1H\r\n"), std::string::npos);
}

}  // namespace
}  // namespace pc::host
