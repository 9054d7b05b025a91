#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pc/host/terminal/screen_composer.h"
#include "pc/machine_time.h"
#include "pc/video.h"

namespace pc::host {

struct TerminalCapabilities {
  bool true_colour = false;  // 24-bit SGR colours, else the 16 SGR colours
  bool sixel = false;        // draws sixel images: the graphics screen as pixels
};

struct TerminalSize {
  int rows = 25;
  int columns = 80;
  int pixel_width = 0;  // of the whole text area, 0 when the terminal does not say
  int pixel_height = 0;

  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

// Turns video snapshots into the bytes that make a terminal show them, knowing what the
// terminal shows already so that only changes are written. A pure object: no descriptor, no
// clock, no thread. Screen content only ever reaches the terminal as printable glyphs; the one
// control byte in the output is the Esc that starts the renderer's own sequences.
class ScreenRenderer {
 public:
  ScreenRenderer(TerminalCapabilities capabilities, TerminalSize size);

  // Both redraw everything at the next frame.
  void set_capabilities(TerminalCapabilities capabilities);
  void set_size(TerminalSize size);
  void invalidate();

  const TerminalCapabilities& capabilities() const { return capabilities_; }
  const TerminalSize& size() const { return size_; }
  bool fits() const { return size_.rows >= kTerminalRows && size_.columns >= kTerminalColumns; }

  // The bytes that bring the terminal to `snapshot`, blinking characters in the given half of
  // their period. While the terminal is too small, a message asking for a larger one instead.
  std::string render(const VideoSnapshot& snapshot, bool blink_visible);
  // Whether what was last drawn has visible blinking cells (redraw at the blink times then).
  bool showing_blink() const { return showing_blink_; }

  // Resets colours, shows the cursor and puts it below the screen, so that what the PC left
  // there stays above the shell's prompt. `rows` is the terminal's height.
  static std::string restore_sequence(int rows);

  // The text shown while the terminal is smaller than the screen, in lines that fit it: the
  // words wrapped, or a shorter form where the whole does not fit.
  static std::vector<std::string> size_message(TerminalSize size);

 private:
  void move_to(std::string& out, int row, int column);
  void set_pen(std::string& out, const TerminalCell& cell);
  void draw_cells(std::string& out, const TerminalGrid& grid);
  // One row of 80 cells as `cells` has it, against what shown_ has there.
  void draw_row(std::string& out, int row, const TerminalCell* cells);
  void draw_cursor(std::string& out, const VideoSnapshot& snapshot);
  void draw_image(std::string& out, const VideoSnapshot& snapshot);
  std::string render_size_message();

  TerminalCapabilities capabilities_;
  TerminalSize size_;

  bool valid_ = false;  // shown_ is what the terminal shows
  TerminalGrid shown_{};
  int shown_mode_ = -1;
  bool size_message_shown_ = false;
  std::vector<std::uint8_t> shown_pixels_;  // the sixel image on the terminal
  bool showing_blink_ = false;
  // The text screen shown_ was composed from (its columns -1 after a graphics screen), its
  // blink phase, and which of its rows blink.
  int shown_columns_ = -1;
  std::array<Cell, kTextRows * kMaxTextColumns> shown_cells_{};
  bool shown_blink_visible_ = true;
  std::array<bool, kTerminalRows> row_blinks_{};

  // The terminal's cursor and pen as the output so far leaves them (-1: unknown).
  int cursor_row_ = -1;
  int cursor_column_ = -1;
  int cursor_visible_ = -1;
  int cursor_style_ = -1;
  bool pen_known_ = false;
  TerminalCell pen_;
};

}  // namespace pc::host
