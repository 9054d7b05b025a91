/*
 * Keeps a text layer of cells and, in the graphics modes, a pixel plane of one byte per pixel,
 * both guarded by one mutex. Methods that change the screen take the lock, check or clamp their
 * arguments, update the state and end in touch(), which raises the generation and calls the
 * observer with the lock still held. The private helpers take no lock themselves, because the
 * mutex is not recursive. An empty pixels_ marks a text mode, and the drawing code tests that
 * instead of the mode.
 */
#include "pc/video.h"

#include <algorithm>

#include "pc/graphics_font.h"

namespace pc {

Video::Video(Adapter adapter, int initial_mode) : adapter_(adapter) {
  // A negative initial_mode picks the default, 3 for colour; monochrome gets 7 whatever was asked
  // for. No lock is needed while no other thread can know the object.
  const int mode = initial_mode >= 0 ? initial_mode : (adapter == Adapter::monochrome ? 7 : 3);
  apply_mode(adapter == Adapter::monochrome ? 7 : mode);
}

void Video::apply_mode(int mode) {
  // Set before the plane is sized, because pixel_width() reads it: mode 6 needs 640 x 200 = 128000
  // bytes, modes 4 and 5 need 64000.
  mode_ = mode;
  columns_ = columns_of_mode(mode);
  cells_.fill(Cell{});
  // The shape returns to the adapter's default, but a hidden cursor stays hidden across the mode
  // change.
  if (adapter_ == Adapter::monochrome) {
    cursor_ = CursorState{0, 0, cursor_.visible, 11, 12};
  } else {
    cursor_ = CursorState{0, 0, cursor_.visible, 6, 7};
  }
  if (is_graphics_mode(mode)) {
    pixels_.assign(static_cast<std::size_t>(pixel_width() * 200), 0);
  } else {
    pixels_.clear();
  }
  touch();
}

void Video::set_mode(int mode) {
  std::lock_guard lock(mutex_);
  if (mode < 0 || mode > 7) return;
  if (adapter_ == Adapter::monochrome) {
    // Only mode 7 exists here: any selection just clears the screen.
    if (mode != 7) apply_mode(7);
    return;
  }
  if (mode != mode_) apply_mode(mode);
}

int Video::mode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

int Video::columns() const {
  std::lock_guard lock(mutex_);
  return columns_;
}

void Video::set_cursor_position(int row, int column) {
  std::lock_guard lock(mutex_);
  cursor_.row = std::clamp(row, 0, kTextRows - 1);
  // The limit follows the current width: column 60 becomes 39 in a 40-column mode.
  cursor_.column = std::clamp(column, 0, columns_ - 1);
  touch();
}

CursorState Video::cursor() const {
  std::lock_guard lock(mutex_);
  return cursor_;
}

void Video::set_cursor_visible(bool visible) {
  std::lock_guard lock(mutex_);
  cursor_.visible = visible;
  touch();
}

void Video::set_cursor_shape(int start_line, int end_line) {
  std::lock_guard lock(mutex_);
  cursor_.start_line = std::clamp(start_line, 0, 31);
  cursor_.end_line = std::clamp(end_line, 0, 31);
  touch();
}

void Video::draw_glyph(int row, int column, const Cell& cell) {
  // A character on a graphics screen sets all 64 pixels of its cell: the glyph in the colour
  // the attribute names, the rest colour 0.
  const Glyph8x8& glyph = graphics_glyph(cell.character);
  // Only the low bits count: attribute 0x0E gives colour 2 in mode 4 but 0 in mode 6, where the
  // glyph cannot be told from its background.
  const auto colour = static_cast<std::uint8_t>(cell.attribute & (mode_ == 6 ? 1 : 3));
  const int width = pixel_width();
  for (int y = 0; y < 8; ++y) {
    const std::uint8_t line = glyph[static_cast<std::size_t>(y)];
    for (int x = 0; x < 8; ++x) {
      pixels_[static_cast<std::size_t>((row * 8 + y) * width + column * 8 + x)] =
          (line & (0x80 >> x)) != 0 ? colour : 0;
    }
  }
}

void Video::write_cell(int row, int column, std::uint8_t character, std::uint8_t attribute) {
  std::lock_guard lock(mutex_);
  // Tested against the mode's width, not the 80 stored per row: at 40 columns, column 40 would
  // start at x = 320 and spill into the next pixel row.
  if (row < 0 || row >= kTextRows || column < 0 || column >= columns_) return;
  cell_at(row, column) = Cell{character, attribute};
  if (!pixels_.empty()) draw_glyph(row, column, cell_at(row, column));
  touch();
}

void Video::write_character(int row, int column, std::uint8_t character) {
  std::lock_guard lock(mutex_);
  if (row < 0 || row >= kTextRows || column < 0 || column >= columns_) return;
  cell_at(row, column).character = character;
  if (!pixels_.empty()) draw_glyph(row, column, cell_at(row, column));
  touch();
}

void Video::invert_cell_pixels(int row, int column, std::uint8_t colour) {
  std::lock_guard lock(mutex_);
  if (pixels_.empty() || row < 0 || row >= kTextRows || column < 0 || column >= columns_) return;
  // Masking first keeps the XOR within the mode's colours: with 3, colour 1 becomes 2 and 0
  // becomes 3. The cell itself is left alone.
  const auto bits = static_cast<std::uint8_t>(colour & (mode_ == 6 ? 1 : 3));
  const int width = pixel_width();
  for (int y = row * 8; y < row * 8 + 8; ++y) {
    for (int x = column * 8; x < column * 8 + 8; ++x) {
      pixels_[static_cast<std::size_t>(y * width + x)] ^= bits;
    }
  }
  touch();
}

Cell Video::read_cell(int row, int column) const {
  std::lock_guard lock(mutex_);
  if (row < 0 || row >= kTextRows || column < 0 || column >= columns_) return Cell{};
  return cells_[static_cast<std::size_t>(row * kMaxTextColumns + column)];
}

void Video::scroll_up(int lines, int top, int left, int bottom, int right,
                      std::uint8_t blank_attribute) {
  std::lock_guard lock(mutex_);
  // Clip before taking the height, so that lines is compared with the visible part: rows 20 to 30
  // become 20 to 24, and scrolling by 7 blanks all five.
  top = std::max(top, 0);
  left = std::max(left, 0);
  bottom = std::min(bottom, kTextRows - 1);
  right = std::min(right, columns_ - 1);
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  if (lines <= 0 || lines > height) lines = height;

  // Working from the top down allows the move in place, since the source row lies below and has
  // not been overwritten yet.
  for (int row = top; row <= bottom; ++row) {
    for (int column = left; column <= right; ++column) {
      const int from = row + lines;
      cell_at(row, column) = from <= bottom ? cell_at(from, column) : Cell{' ', blank_attribute};
    }
  }
  if (!pixels_.empty()) {
    // Each text cell covers 8 x 8 pixels; the freed rows take the blank attribute as colour.
    const std::uint8_t fill = static_cast<std::uint8_t>(blank_attribute & (mode_ == 6 ? 1 : 3));
    const int width = pixel_width();
    for (int y = top * 8; y < (bottom + 1) * 8; ++y) {
      const int from = y + lines * 8;
      for (int x = left * 8; x < (right + 1) * 8 && x < width; ++x) {
        pixels_[static_cast<std::size_t>(y * width + x)] =
            from < (bottom + 1) * 8 ? pixels_[static_cast<std::size_t>(from * width + x)] : fill;
      }
    }
  }
  touch();
}

void Video::plot(int x, int y, std::uint8_t colour) {
  std::lock_guard lock(mutex_);
  // Returning before touch() means a dot that lands nowhere does not wake the observer.
  if (pixels_.empty() || x < 0 || y < 0 || x >= pixel_width() || y >= 200) return;
  pixels_[static_cast<std::size_t>(y * pixel_width() + x)] =
      static_cast<std::uint8_t>(colour & (mode_ == 6 ? 1 : 3));
  touch();
}

std::uint8_t Video::read_pixel(int x, int y) const {
  std::lock_guard lock(mutex_);
  if (pixels_.empty() || x < 0 || y < 0 || x >= pixel_width() || y >= 200) return 0;
  return pixels_[static_cast<std::size_t>(y * pixel_width() + x)];
}

VideoSnapshot Video::snapshot() const {
  std::lock_guard lock(mutex_);
  VideoSnapshot snap;
  snap.mode = mode_;
  snap.columns = columns_;
  snap.cells = cells_;
  snap.cursor = cursor_;
  // In a text mode both pixel sizes stay 0, which is what VideoSnapshot::graphics() tests.
  if (!pixels_.empty()) {
    snap.pixel_width = pixel_width();
    snap.pixel_height = 200;
    snap.pixels = pixels_;
  }
  snap.generation = generation_;
  return snap;
}

void Video::set_change_observer(std::function<void()> observer) {
  std::lock_guard lock(mutex_);
  // touch() runs the observer under this same lock, so once this returns no thread is still inside
  // the old one.
  change_observer_ = std::move(observer);
}

std::uint64_t Video::generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

}  // namespace pc
