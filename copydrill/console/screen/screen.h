#pragma once

#include <cstdint>
#include <optional>

#include "copydrill/console/base/fatal_place.h"
#include "copydrill/console/base/text.h"
#include "copydrill/console/base/tone_output.h"
#include "pc/video.h"

namespace copydrill {

// What follows an item of text output.
enum class Ending { none, zone, line_end };

// The program's screen through the video BIOS: display modes, cursor and colours, text output
// with its control characters, the text window of rows 1 to 24 and the print zones. Rows count
// 1 to 25 and columns from 1. Character 7 sounds through the tone output.
class Screen {
 public:
  static constexpr int kWindowRows = 24;
  static constexpr int kZoneWidth = 14;
  static constexpr int kWarningFrequency = 800;
  static constexpr int kWarningTicks = 128;

  Screen(pc::Video& video, ToneOutput& tone);

  // Program start: the text mode that goes with the mode in use is selected again (clearing
  // the screen), colour 7 on 0, the cursor hidden at row 1, column 1.
  void start();
  // The end of the program: the text mode of the start again when the display has left it.
  void restore_start_mode();
  // The cursor shape of the adapter, shown.
  void restore_cursor();

  // mode 0 text (keeping the width; flag 0 black-and-white, else colour), 1 graphics
  // 320 x 200 (flag 0 colour signal on, else off), 2 graphics 640 x 200.
  void select_screen(Real mode, Real colour_flag, const Where& where = Where::current());
  void clear_display();
  // cursor: 0 hides it, any other value shows it, none leaves it.
  void place_cursor(Real row, Real column, std::optional<Real> cursor = std::nullopt,
                    const Where& where = Where::current());
  void set_text_colour(Real colour, const Where& where = Where::current());
  void print_text(const Text& text, Ending ending = Ending::none);
  // The standard form and one space.
  void print_value(Real value, Ending ending = Ending::none, const Where& where = Where::current());
  void next_print_zone();
  void tab_to_column(Real n, const Where& where = Where::current());
  void print_fixed(Real value, Ending ending = Ending::none, const Where& where = Where::current());
  void hide_key_line() { key_line_shown_ = false; }
  void line_end();

  // --- State, and the primitives of the line editor ---
  int row() const;     // 1 to 25
  int column() const;  // 1 to width
  int width() const { return video_.columns(); }
  bool graphics() const { return pc::Video::is_graphics_mode(video_.mode()); }
  int foreground() const { return foreground_; }
  // The byte written with every character: attribute in text modes, colour in graphics modes.
  std::uint8_t text_attribute() const;
  // Writes a character as its glyph at a cell (row 1 to 25, column 1 to width); no cursor move.
  void put_character(int row, int column, std::uint8_t character);
  // Moves the cursor without checks (clipped to the screen).
  void move_cursor(int row, int column);
  void show_cursor(bool shown);
  // The cursor of a waiting key read: on a graphics screen a block filling the cell, drawn into
  // its pixels.
  void show_input_cursor(bool shown);
  // Scrolls the text window up by one row, blanking row 24.
  void scroll_window();

 private:
  void write_item(const Text& text);
  void write_character(std::uint8_t character);
  void output_character(std::uint8_t character);
  void apply_ending(Ending ending);
  // Before an item: a line end when it is longer than the rest of the row (not in column 1).
  void fit_item(std::size_t length);
  void cursor_right();
  void cursor_left();
  void set_bios_mode(int mode);
  std::uint8_t blank_attribute() const;

  struct DrawnCursor {
    int row;  // from 0
    int column;
    std::uint8_t colour;
  };

  pc::Video& video_;
  ToneOutput& tone_;
  std::optional<DrawnCursor> drawn_cursor_;  // the block in the pixels of a graphics screen
  int start_mode_ = 3;
  int foreground_ = 7;
  int background_ = 0;
  bool key_line_shown_ = false;
};

}  // namespace copydrill
