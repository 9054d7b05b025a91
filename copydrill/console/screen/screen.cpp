/*
 * Prints text and moves the cursor on a 25-row screen held by pc::Video. The print methods pass
 * their text to write_item, which sends it as one run or code by code through output_character,
 * and then apply the ending. Rows and columns count from 1 here but from 0 in the video, and
 * move_cursor, put_character, row and column convert. The cursor position is kept in the video
 * alone, while the colours, the start mode and the drawn input cursor are kept here. start records
 * the mode that restore_start_mode goes back to.
 */
#include "copydrill/console/screen/screen.h"

#include <algorithm>
#include <cmath>

#include "copydrill/console/numbers/number_format.h"
#include "copydrill/console/numbers/real_conversion.h"

namespace copydrill {
namespace {

constexpr int kLastRow = pc::kTextRows;  // 25
// Control codes that move the cursor one place without writing.
constexpr std::uint8_t kCursorRightCode = 28;
constexpr std::uint8_t kCursorLeftCode = 29;

// The text mode selected again at program start for each BIOS mode.
int text_mode_for(int mode) {
  // The width is kept: graphics modes 4 and 5 have 40 columns, like text mode 0, and mode 6 has
  // 80, like mode 2.
  switch (mode) {
    case 4:
    case 5:
      return 0;
    case 6:
      return 2;
    default:
      return mode;
  }
}

void check_byte_argument(int value, const Where& where) {
  if (value < 0 || value > 255) fail(ErrorKind::illegal_function_call, where);
}

}  // namespace

Screen::Screen(pc::Video& video, ToneOutput& tone) : video_(video), tone_(tone) {}

void Screen::start() {
  start_mode_ = text_mode_for(video_.mode());
  video_.set_mode(start_mode_);
  // The colours must be set before clear_display, which blanks the screen with the attribute made
  // from them.
  foreground_ = 7;
  background_ = 0;
  key_line_shown_ = false;
  clear_display();
  show_cursor(false);
}

void Screen::restore_start_mode() {
  // Skipped when the mode has not changed, so the program's last output stays on the screen.
  if (video_.mode() != start_mode_) set_bios_mode(start_mode_);
}

void Screen::restore_cursor() {
  // An underline near the bottom of the character cell, which is 14 lines high on the monochrome
  // adapter and 8 on the colour one.
  if (video_.adapter() == pc::Adapter::monochrome) {
    video_.set_cursor_shape(11, 12);
  } else {
    video_.set_cursor_shape(6, 7);
  }
  show_cursor(true);
}

void Screen::set_bios_mode(int mode) {
  const int before = video_.mode();
  video_.set_mode(mode);
  // Compares what the video reports, not the argument, since an adapter may not take the mode: a
  // monochrome one asked for mode 4 stays in its text mode, and the colours are then kept.
  if (video_.mode() != before) {
    foreground_ = 7;
    background_ = 0;
  }
}

void Screen::select_screen(Real mode, Real colour_flag, const Where& where) {
  // Both arguments are converted and checked before the mode is touched, so a failing call leaves
  // the screen as it was.
  const int screen_mode = to_integer(mode, where);
  const int flag = to_integer(colour_flag, where);
  check_byte_argument(screen_mode, where);
  check_byte_argument(flag, where);
  int bios_mode = 0;
  switch (screen_mode) {
    case 0:
      if (video_.adapter() == pc::Adapter::monochrome) {
        bios_mode = 7;
      } else if (width() == 40) {
        // The width is that of the mode being left, so coming from screen 1 gives 40 columns. A
        // flag other than 0 selects colour here, while in screen 1 it selects mode 5, the one
        // without colour burst.
        bios_mode = flag == 0 ? 0 : 1;
      } else {
        bios_mode = flag == 0 ? 2 : 3;
      }
      break;
    case 1:
      bios_mode = flag == 0 ? 4 : 5;
      break;
    case 2:
      bios_mode = 6;
      break;
    default:
      fail(ErrorKind::illegal_function_call, where);
  }
  // The video BIOS clears and homes on a change of mode; selecting the mode in use changes
  // nothing. A monochrome adapter only clears for a graphics mode.
  set_bios_mode(bios_mode);
}

std::uint8_t Screen::text_attribute() const {
  const int mode = video_.mode();
  // Graphics modes keep just the bits a pixel can hold: colour 7 becomes 1 in mode 6 and 3 in
  // modes 4 and 5. In text modes 16 to 31 mean blinking, so 20 on background 0 gives 0x84.
  if (mode == 6) return static_cast<std::uint8_t>(foreground_ & 1);
  if (pc::Video::is_graphics_mode(mode)) return static_cast<std::uint8_t>(foreground_ & 3);
  const int blink = foreground_ >= 16 ? 0x80 : 0;
  return static_cast<std::uint8_t>(blink | (background_ << 4) | (foreground_ & 15));
}

std::uint8_t Screen::blank_attribute() const {
  // On a graphics screen blanking means the background colour 0.
  return graphics() ? 0 : text_attribute();
}

void Screen::clear_display() {
  // Scrolling by 0 lines blanks the whole rectangle, as in the video BIOS. Row 25 is included,
  // unlike in scroll_window.
  video_.scroll_up(0, 0, 0, kLastRow - 1, width() - 1, blank_attribute());
  video_.set_cursor_position(0, 0);
}

void Screen::place_cursor(Real row, Real column, std::optional<Real> cursor, const Where& where) {
  const int r = to_integer(row, where);
  const int c = to_integer(column, where);
  const std::optional<int> shown =
      cursor ? std::optional<int>(to_integer(*cursor, where)) : std::nullopt;
  // While the key line is shown, the cursor may not be placed below the window.
  const int last_row = key_line_shown_ ? kWindowRows : kLastRow;
  if (r < 1 || r > last_row || c < 1 || c > width()) fail(ErrorKind::illegal_function_call, where);
  if (shown) check_byte_argument(*shown, where);
  // Nothing has changed up to here, so a bad argument leaves the cursor where it was.
  video_.set_cursor_position(r - 1, c - 1);
  if (shown) show_cursor(*shown != 0);
}

void Screen::set_text_colour(Real colour, const Where& where) {
  const int value = to_integer(colour, where);
  if (value < 0 || value > 31) fail(ErrorKind::illegal_function_call, where);
  foreground_ = value;
}

int Screen::row() const {
  return video_.cursor().row + 1;
}

int Screen::column() const {
  return video_.cursor().column + 1;
}

void Screen::put_character(int row, int column, std::uint8_t character) {
  video_.write_cell(row - 1, column - 1, character, text_attribute());
}

void Screen::move_cursor(int row, int column) {
  video_.set_cursor_position(row - 1, column - 1);
}

void Screen::show_cursor(bool shown) {
  video_.set_cursor_visible(shown);
}

void Screen::show_input_cursor(bool shown) {
  if (graphics()) {
    if (shown) {
      video_.set_cursor_shape(0, 7);
    } else {
      video_.set_cursor_shape(6, 7);
    }
    // The video BIOS shows no cursor on a graphics screen: the block is drawn into the cell's
    // pixels in the text colour, and taken out again the same way.
    if (shown && !drawn_cursor_) {
      const pc::CursorState cursor = video_.cursor();
      // The place and colour are remembered because the cursor or the text colour may change
      // before the block is hidden. Inverting restores the pixels only with the same cell and
      // colour, and a second show must not invert again.
      drawn_cursor_ = DrawnCursor{cursor.row, cursor.column, text_attribute()};
      video_.invert_cell_pixels(cursor.row, cursor.column, drawn_cursor_->colour);
    }
  }
  if (!shown && drawn_cursor_) {
    video_.invert_cell_pixels(drawn_cursor_->row, drawn_cursor_->column, drawn_cursor_->colour);
    drawn_cursor_.reset();
  }
  show_cursor(shown);
}

void Screen::scroll_window() {
  video_.scroll_up(1, 0, 0, kWindowRows - 1, width() - 1, blank_attribute());
}

void Screen::line_end() {
  const int r = row();
  if (r >= kWindowRows) {
    // Row 24 scrolls the window; from row 25 (outside it) the cursor comes back to row 24.
    scroll_window();
    move_cursor(kWindowRows, 1);
  } else {
    move_cursor(r + 1, 1);
  }
}

void Screen::write_character(std::uint8_t character) {
  const pc::CursorState cursor = video_.cursor();
  video_.write_cell(cursor.row, cursor.column, character, text_attribute());
  // Writing in the last column moves to the next line at once, scrolling if needed. A line end
  // asked for after that goes down one more row.
  if (cursor.column + 1 >= width()) {
    line_end();
  } else {
    video_.set_cursor_position(cursor.row, cursor.column + 1);
  }
}

void Screen::cursor_right() {
  const int r = row();
  const int c = column();
  // From the last column the cursor goes to the start of the next row, down to row 25. In the
  // bottom right corner it stays, with no scrolling.
  if (c < width()) {
    move_cursor(r, c + 1);
  } else if (r < kLastRow) {
    move_cursor(r + 1, 1);
  }
}

void Screen::cursor_left() {
  const int r = row();
  const int c = column();
  // The mirror of cursor_right: column 1 goes back to the end of the row above, and the top left
  // corner stays.
  if (c > 1) {
    move_cursor(r, c - 1);
  } else if (r > 1) {
    move_cursor(r - 1, width());
  }
}

void Screen::output_character(std::uint8_t character) {
  switch (character) {
    case '\a':
      tone_.queue_tone(kWarningFrequency, kWarningTicks);
      break;
    case '\t':
      // At least one blank is written, so a tab in column 9 goes on to 17. A wrap to column 1 also
      // ends the loop.
      do {
        write_character(' ');
      } while ((column() - 1) % 8 != 0);
      break;
    case '\n':
    case '\r':
      // Either code alone ends the line, so the pair "\r\n" ends it twice.
      line_end();
      break;
    case '\f':
      clear_display();
      break;
    case kCursorRightCode:
      cursor_right();
      break;
    case kCursorLeftCode:
      cursor_left();
      break;
    default:
      write_character(character);
  }
}

void Screen::fit_item(std::size_t length) {
  const int c = column();
  const auto rest = static_cast<std::size_t>(width() - c + 1);
  // With 80 columns and the cursor in column 75, 6 places are left: 6 characters stay on the row,
  // 7 start a new one. In column 1 a new line would give no more room, so a longer text wraps as
  // it is written.
  if (length > rest && c != 1) line_end();
}

void Screen::write_item(const Text& text) {
  // A run of plain characters that ends before the row does goes in one write, with the cursor
  // where the characters one by one would leave it.
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) {
    const auto code = static_cast<std::uint8_t>(c);
    return code == '\a' || code == '\t' || code == '\n' || code == '\r' || code == '\f' ||
           code == kCursorRightCode || code == kCursorLeftCode;
  });
  const pc::CursorState cursor = video_.cursor();
  // Strictly less, because filling the last column needs the line end in write_character. From
  // column 70, counted from 0, 9 characters go as one run and 10 go one by one.
  if (plain && cursor.column + static_cast<int>(text.size()) < width()) {
    video_.write_run(cursor.row, cursor.column, text, text_attribute(),
                     cursor.column + static_cast<int>(text.size()));
    return;
  }
  for (const char c : text) output_character(static_cast<std::uint8_t>(c));
}

void Screen::apply_ending(Ending ending) {
  switch (ending) {
    case Ending::none:
      break;
    case Ending::zone:
      next_print_zone();
      break;
    case Ending::line_end:
      line_end();
      break;
  }
}

void Screen::print_text(const Text& text, Ending ending) {
  fit_item(text.size());
  write_item(text);
  apply_ending(ending);
}

void Screen::print_value(Real value, Ending ending, const Where& where) {
  if (!std::isfinite(value)) fail(ErrorKind::overflow, where);
  // The blank belongs to the item and counts when testing whether it fits on the row.
  const Text item = standard_number_text(value) + " ";
  fit_item(item.size());
  write_item(item);
  apply_ending(ending);
}

void Screen::print_fixed(Real value, Ending ending, const Where& where) {
  if (!std::isfinite(value)) fail(ErrorKind::overflow, where);
  // Without fit_item and without a blank after it, so the number follows directly on the text
  // before it and may run over the row's end.
  write_item(fixed_number_text(value));
  apply_ending(ending);
}

void Screen::next_print_zone() {
  const int c = column();
  const int spaces = kZoneWidth - (c - 1) % kZoneWidth;
  const int rest = width() - c + 1;
  // A cursor already at the start of a zone moves a whole zone on. The next zone is used only if
  // it fits on the row in full; otherwise printing goes on in the next line.
  if (c != 1 && spaces + kZoneWidth > rest) {
    line_end();
    return;
  }
  for (int i = 0; i < spaces; ++i) write_character(' ');
}

void Screen::tab_to_column(Real n, const Where& where) {
  const int wanted = std::max(to_integer(n, where), 1);
  // Columns beyond the width wrap round: with 80 columns, 85 gives target 4, which is column 5.
  // Values below 1 count as 1.
  const int target = (wanted - 1) % width();  // from 0
  int current = column() - 1;
  // A cursor already past the target cannot go back on its row, so the column is reached on the
  // next line.
  if (current > target) {
    line_end();
    current = 0;
  }
  for (; current < target; ++current) write_character(' ');
}

}  // namespace copydrill
