#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

namespace pc {

inline constexpr int kTextRows = 25;
inline constexpr int kMaxTextColumns = 80;

// One character cell: code-page-437 character code and attribute
// (bit 7 blink, bits 4-6 background, bits 0-3 foreground; in graphics modes the colour).
struct Cell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;

  friend bool operator==(const Cell&, const Cell&) = default;
};

enum class Adapter { colour, monochrome };

struct CursorState {
  int row = 0;     // from 0
  int column = 0;  // from 0
  bool visible = true;
  int start_line = 6;  // cursor shape: first and last scan line of the cell
  int end_line = 7;

  friend bool operator==(const CursorState&, const CursorState&) = default;
};

// Everything a renderer or a test needs to know about the screen at one moment.
struct VideoSnapshot {
  int mode = 3;
  int columns = 80;
  std::array<Cell, kTextRows * kMaxTextColumns> cells{};  // row-major, 80 a row whatever the width
  CursorState cursor;
  int pixel_width = 0;  // 0 in text modes
  int pixel_height = 0;
  std::vector<std::uint8_t> pixels;  // pixel_width x pixel_height colour numbers
  std::uint64_t generation = 0;      // changes whenever anything above changes

  const Cell& cell(int row, int column) const {
    return cells[static_cast<std::size_t>(row * kMaxTextColumns + column)];
  }
  std::uint8_t pixel(int x, int y) const {
    return pixels[static_cast<std::size_t>(y * pixel_width + x)];
  }
  bool graphics() const { return pixel_width != 0; }
};

// The video adapter as the video BIOS presents it: modes 0 to 7, one page, a text layer of
// cells in every mode and a pixel plane in the graphics modes 4, 5 and 6.
// Thread-safe: the program writes while a renderer takes snapshots.
class Video {
 public:
  explicit Video(Adapter adapter = Adapter::colour, int initial_mode = -1);

  static bool is_graphics_mode(int mode) { return mode >= 4 && mode <= 6; }
  static int columns_of_mode(int mode) {
    return (mode == 0 || mode == 1 || mode == 4 || mode == 5) ? 40 : 80;
  }

  Adapter adapter() const { return adapter_; }

  // Selects a BIOS mode. A change of mode clears the screen and homes the cursor; selecting the
  // mode in use changes nothing. A monochrome adapter only clears and stays in mode 7.
  // Modes above 7 are ignored.
  void set_mode(int mode);
  int mode() const;
  int columns() const;

  void set_cursor_position(int row, int column);  // clipped to the screen
  CursorState cursor() const;
  void set_cursor_visible(bool visible);
  void set_cursor_shape(int start_line, int end_line);

  // Writes a cell, character and attribute; outside the screen nothing happens. In the graphics
  // modes the character also sets the 8 x 8 pixels of its cell (see graphics_glyph).
  void write_cell(int row, int column, std::uint8_t character, std::uint8_t attribute);
  // Writes only the character, keeping the cell's attribute.
  void write_character(int row, int column, std::uint8_t character);
  // Graphics modes only: flips the given colour bits in the 64 pixels of a cell (twice puts
  // them back), as a program draws its own cursor there.
  void invert_cell_pixels(int row, int column, std::uint8_t colour);
  Cell read_cell(int row, int column) const;

  // Scrolls the window of rows top..bottom, columns left..right (inclusive) up by `lines`,
  // blanking the freed rows with `blank_attribute`; 0 lines (or more than the window) blanks it.
  void scroll_up(int lines, int top, int left, int bottom, int right, std::uint8_t blank_attribute);

  // Graphics modes only: colour numbers 0-3 (mode 4, 5) or 0-1 (mode 6). Outside: ignored / 0.
  void plot(int x, int y, std::uint8_t colour);
  std::uint8_t read_pixel(int x, int y) const;

  VideoSnapshot snapshot() const;
  std::uint64_t generation() const;

  // Called after every change, on the changing thread and with the video lock held, so that a
  // renderer can sleep until there is something to draw: it must only note the change (set a
  // flag, wake a thread), never call back into the video. Empty: none.
  void set_change_observer(std::function<void()> observer);

 private:
  void apply_mode(int mode);                               // with mutex_ held
  void draw_glyph(int row, int column, const Cell& cell);  // with mutex_ held
  void touch() {
    ++generation_;
    if (change_observer_) change_observer_();
  }
  Cell& cell_at(int row, int column) {
    return cells_[static_cast<std::size_t>(row * kMaxTextColumns + column)];
  }
  int pixel_width() const { return mode_ == 6 ? 640 : 320; }

  const Adapter adapter_;
  mutable std::mutex mutex_;
  int mode_ = 3;
  int columns_ = 80;
  std::array<Cell, kTextRows * kMaxTextColumns> cells_{};
  CursorState cursor_;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t generation_ = 1;
  std::function<void()> change_observer_;
};

}  // namespace pc
