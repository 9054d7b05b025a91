#include "pc/host/terminal/screen_renderer.h"

#include <algorithm>
#include <array>
#include <optional>

#include "pc/host/terminal/sixel_image.h"
#include "pc/utf8.h"

namespace pc::host {
namespace {

// SGR colour numbers in the order black, red, green, yellow, blue, magenta, cyan, white of the
// CGA colours black, blue, green, cyan, red, magenta, brown, light grey.
constexpr std::array<int, 8> kAnsiOfCga = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int n) {
  out += std::to_string(n);
}

void append_rgb(std::string& out, int selector, std::uint32_t rgb) {
  out += std::to_string(selector);
  out += ";2;";
  append_number(out, static_cast<int>((rgb >> 16) & 0xFF));
  out += ';';
  append_number(out, static_cast<int>((rgb >> 8) & 0xFF));
  out += ';';
  append_number(out, static_cast<int>(rgb & 0xFF));
}

// Gaps of up to this many unchanged cells are written again rather than jumped over.
constexpr int kMaxRewrittenGap = 3;

}  // namespace

ScreenRenderer::ScreenRenderer(TerminalCapabilities capabilities, TerminalSize size)
    : capabilities_(capabilities), size_(size) {}

void ScreenRenderer::set_capabilities(TerminalCapabilities capabilities) {
  capabilities_ = capabilities;
  invalidate();
}

void ScreenRenderer::set_size(TerminalSize size) {
  size_ = size;
  invalidate();
}

void ScreenRenderer::invalidate() {
  valid_ = false;
  size_message_shown_ = false;
}

namespace {

// The words of `paragraphs` in lines of at most `width` characters, each paragraph on a line of
// its own; none when a word is longer than a line.
std::optional<std::vector<std::string>> wrapped(const std::vector<std::string>& paragraphs,
                                                int width) {
  std::vector<std::string> lines;
  for (const std::string& paragraph : paragraphs) {
    std::string line;
    std::size_t at = 0;
    while (at < paragraph.size()) {
      const std::size_t end = std::min(paragraph.find(' ', at), paragraph.size());
      const std::string word = paragraph.substr(at, end - at);
      at = end + 1;
      if (static_cast<int>(word.size()) > width) return std::nullopt;
      if (!line.empty() && static_cast<int>(line.size() + 1 + word.size()) > width) {
        lines.push_back(line);
        line.clear();
      }
      line += (line.empty() ? "" : " ") + word;
    }
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::vector<std::string> ScreenRenderer::size_message(TerminalSize size) {
  const std::string needed =
      std::to_string(kTerminalColumns) + " x " + std::to_string(kTerminalRows);
  // The whole message where it fits, else shorter ones; the shortest is cut to fit.
  const std::vector<std::vector<std::string>> forms = {
      {"This terminal is " + std::to_string(size.columns) + " x " + std::to_string(size.rows) + ".",
       "Please make it at least " + needed + " (columns x rows).",
       "The program goes on as soon as it is."},
      {"Please make this terminal at least " + needed + "."},
      {"Needs " + needed},
      {"80x25"},
  };
  const int width = std::max(size.columns, 1);
  const int height = std::max(size.rows, 1);
  for (const auto& form : forms) {
    const auto lines = wrapped(form, width);
    if (lines && static_cast<int>(lines->size()) <= height) return *lines;
  }
  return {forms.back().front().substr(0, static_cast<std::size_t>(width))};
}

std::string ScreenRenderer::restore_sequence(int rows) {
  std::string out = "\x1b[0m\x1b[?25h\x1b[0 q\x1b[?7h";
  if (rows > kTerminalRows) {
    out += "\x1b[" + std::to_string(kTerminalRows + 1) + ";1H";
  } else {
    // The screen fills the terminal: a new line below it scrolls its top row into history.
    out += "\x1b[" + std::to_string(std::max(rows, 1)) + ";1H\r\n";
  }
  return out;
}

void ScreenRenderer::move_to(std::string& out, int row, int column) {
  if (row == cursor_row_ && column == cursor_column_) return;
  out += "\x1b[";
  append_number(out, row + 1);
  out += ';';
  append_number(out, column + 1);
  out += 'H';
  cursor_row_ = row;
  cursor_column_ = column;
}

void ScreenRenderer::set_pen(std::string& out, const TerminalCell& cell) {
  const bool same_colours =
      pen_known_ && pen_.foreground == cell.foreground && pen_.background == cell.background;
  const bool same_underline = pen_known_ && pen_.underline == cell.underline;
  if (same_colours && same_underline) return;
  out += "\x1b[";
  bool first = true;
  auto separate = [&] {
    if (!first) out += ';';
    first = false;
  };
  if (!same_underline) {
    separate();
    out += cell.underline ? "4" : "24";
  }
  if (!same_colours) {
    separate();
    if (capabilities_.true_colour) {
      append_rgb(out, 38, pixels::cga_rgb(cell.foreground));
      out += ';';
      append_rgb(out, 48, pixels::cga_rgb(cell.background));
    } else {
      const int fg = kAnsiOfCga[cell.foreground & 7] + (cell.foreground >= 8 ? 90 : 30);
      append_number(out, fg);
      out += ';';
      append_number(out, 40 + kAnsiOfCga[cell.background & 7]);
    }
  }
  out += 'm';
  pen_ = cell;
  pen_known_ = true;
}

void ScreenRenderer::draw_cells(std::string& out, const TerminalGrid& grid) {
  for (int row = 0; row < kTerminalRows; ++row) draw_row(out, row, &cell_at(grid, row, 0));
}

void ScreenRenderer::draw_row(std::string& out, int row, const TerminalCell* cells) {
  const auto want_at = [&](int column) -> const TerminalCell& { return cells[column]; };
  int column = 0;
  while (column < kTerminalColumns) {
    const TerminalCell& want = want_at(column);
    if (want.transparent || (valid_ && want == cell_at(shown_, row, column))) {
      ++column;
      continue;
    }
    // Close to where the terminal's cursor already is on this row: write the unchanged
    // cells between rather than jump, when they need no change of colours.
    if (cursor_row_ == row && cursor_column_ < column &&
        column - cursor_column_ <= kMaxRewrittenGap && cursor_column_ >= 0) {
      bool plain_gap = true;
      for (int c = cursor_column_; c < column; ++c) {
        const TerminalCell& gap = want_at(c);
        if (gap.transparent || gap.foreground != pen_.foreground ||
            gap.background != pen_.background || gap.underline != pen_.underline) {
          plain_gap = false;
        }
      }
      if (plain_gap && pen_known_) {
        for (int c = cursor_column_; c < column; ++c) append_utf8(out, want_at(c).glyph);
        cursor_column_ = column;
      }
    }
    move_to(out, row, column);
    set_pen(out, want);
    append_utf8(out, want.glyph);
    // Autowrap is off: at the last column the cursor stays where it is.
    cursor_column_ = column + 1 < kTerminalColumns ? column + 1 : -1;
    if (cursor_column_ < 0) cursor_row_ = -1;
    ++column;
  }
}

void ScreenRenderer::draw_cursor(std::string& out, const VideoSnapshot& snapshot) {
  // The PC shows no cursor in the graphics modes; the programs draw their own there.
  const bool visible = snapshot.cursor.visible && !snapshot.graphics();
  if (visible) {
    const int scale = snapshot.columns == 40 ? 2 : 1;
    const int row = std::clamp(snapshot.cursor.row, 0, kTerminalRows - 1);
    const int column = std::clamp(snapshot.cursor.column * scale, 0, kTerminalColumns - 1);
    // A cursor of three scan lines or more is a block; the usual two lines an underline.
    const int style = snapshot.cursor.end_line - snapshot.cursor.start_line >= 2 ? 1 : 3;
    if (style != cursor_style_) {
      out += "\x1b[";
      append_number(out, style);
      out += " q";
      cursor_style_ = style;
    }
    move_to(out, row, column);
  }
  const int want = visible ? 1 : 0;
  if (want != cursor_visible_) {
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    cursor_visible_ = want;
  }
}

namespace {

// Where the sixel image of a graphics screen goes on the terminal.
struct SixelLayout {
  int width = 0;  // the image, in terminal pixels
  int height = 0;
  // Of a terminal cell, where the terminal tells its size; 0 where it does not (then the
  // image is sent whole each time).
  int cell_height = 0;
  // The screen's last row is the terminal's: no image ends in it (see draw_image).
  bool last_row_moved_down = false;
};

// With the cell size known, the whole screen on the terminal's 80 x 25 cells: each text
// cell of the PC (8 x 8 pixels; 8 x 8 of 640 at double width) on its terminal cells, the
// pixels picked nearest-neighbour. Without it, twice the 320 x 200 screen, as before.
SixelLayout sixel_layout(const TerminalSize& size) {
  SixelLayout layout;
  const int cell_width = size.columns > 0 ? size.pixel_width / size.columns : 0;
  const int cell_height = size.rows > 0 ? size.pixel_height / size.rows : 0;
  if (cell_width <= 0 || cell_height <= 0) {
    layout.width = 640;
    layout.height = 400;
    return layout;
  }
  layout.width = kTerminalColumns * cell_width;
  layout.height = kTerminalRows * cell_height;
  layout.cell_height = cell_height;
  layout.last_row_moved_down = size.rows <= kTerminalRows;
  return layout;
}

// Rows `top` to `bottom` (exclusive) of the image: the snapshot's pixels scaled to the
// layout, each terminal pixel the screen pixel it falls in.
std::vector<std::uint8_t> scaled_rows(const VideoSnapshot& snapshot, const SixelLayout& layout,
                                      int top, int bottom) {
  std::vector<int> source_x(static_cast<std::size_t>(layout.width));
  for (int x = 0; x < layout.width; ++x) {
    source_x[static_cast<std::size_t>(x)] = x * snapshot.pixel_width / layout.width;
  }
  std::vector<std::uint8_t> rows;
  rows.reserve(static_cast<std::size_t>(layout.width) * static_cast<std::size_t>(bottom - top));
  for (int y = top; y < bottom; ++y) {
    const int source_y = y * snapshot.pixel_height / layout.height;
    const auto line =
        snapshot.pixels.begin() + static_cast<std::ptrdiff_t>(source_y) * snapshot.pixel_width;
    for (const int x : source_x) rows.push_back(line[x]);
  }
  return rows;
}

}  // namespace

// While a graphics screen is shown as sixel, the image is the whole screen, its text among its
// pixels: no terminal character goes over it, and the terminal's cursor is hidden (the
// programs draw their own cursor block into the pixels).
//
// No image ends in the terminal's last row. xterm (patch 379 here, and its source of 2023)
// scrolls the screen as soon as an image has more than one band of six pixel rows there: at a
// graphics new line it counts the band before as reaching into the row after; terminals that
// leave the cursor below an image scroll for any image that ends there. So the last row is
// drawn in the row above, moved down by a scroll down of those two rows (SD in a scrolling
// region, which leaves the rows above and the scrollback alone), and the row above is drawn
// again after. Terminals that keep an image with its cells move it with them; xterm moves the
// window's pixels but not its own copy of the image, so where it repaints from that copy (an
// exposed window) the last row stays blank until it is drawn again.
void ScreenRenderer::draw_image(std::string& out, const VideoSnapshot& snapshot) {
  if (valid_ && snapshot.pixels == shown_pixels_) return;

  const auto palette = pixels::graphics_palette(snapshot.mode);
  std::vector<std::uint32_t> rgb;
  for (int i = 0; i < (snapshot.mode == 6 ? 2 : 4); ++i) {
    rgb.push_back(pixels::cga_rgb(palette[static_cast<std::size_t>(i)]));
  }
  const SixelLayout layout = sixel_layout(size_);
  auto send = [&](int cell_row, int top, int bottom) {
    move_to(out, cell_row, 0);
    out +=
        encode_sixel(scaled_rows(snapshot, layout, top, bottom), layout.width, bottom - top, rgb);
    cursor_row_ = cursor_column_ = -1;  // where an image leaves it depends on the terminal
  };
  if (layout.cell_height == 0) {
    send(0, 0, layout.height);
    shown_pixels_ = snapshot.pixels;
    return;
  }

  // The cell rows that changed: each holds 8 rows of the screen's pixels.
  const int ch = layout.cell_height;
  const int pixel_rows_per_cell = snapshot.pixel_height / kTerminalRows;
  int first_row = 0, last_row = kTerminalRows - 1;
  if (valid_ && shown_pixels_.size() == snapshot.pixels.size()) {
    const auto row_changed = [&](int y) {
      const auto begin = static_cast<std::ptrdiff_t>(y) * snapshot.pixel_width;
      return !std::equal(snapshot.pixels.begin() + begin,
                         snapshot.pixels.begin() + begin + snapshot.pixel_width,
                         shown_pixels_.begin() + begin);
    };
    int first = 0, last = snapshot.pixel_height - 1;
    while (!row_changed(first)) ++first;  // some row changed: the pixels differ
    while (!row_changed(last)) --last;
    first_row = first / pixel_rows_per_cell;
    last_row = last / pixel_rows_per_cell;
  }
  int end = layout.height;  // no image reaches below this
  if (layout.last_row_moved_down) {
    end = (kTerminalRows - 1) * ch;
    if (last_row == kTerminalRows - 1) {
      send(kTerminalRows - 2, end, layout.height);
      out += "\x1b[" + std::to_string(kTerminalRows - 1) + ";" + std::to_string(kTerminalRows) +
             "r\x1b[1T\x1b[r";
      first_row = std::min(first_row, kTerminalRows - 2);
      last_row = kTerminalRows - 2;
    }
  }
  // Whole bands of six rows where they fit, so that a terminal that paints a band's unused
  // rows too paints them with what is there.
  const int top = first_row * ch;
  int bottom = (last_row + 1) * ch;
  while (bottom < end && (bottom - top) % 6 != 0) ++bottom;
  send(first_row, top, bottom);
  shown_pixels_ = snapshot.pixels;
}

std::string ScreenRenderer::render_size_message() {
  std::string out;
  if (size_message_shown_) return out;
  // Ask for the size first; a terminal that can resize answers with a new size (SIGWINCH).
  out += "\x1b[8;" + std::to_string(std::max(size_.rows, kTerminalRows)) + ";" +
         std::to_string(std::max(size_.columns, kTerminalColumns)) + "t";
  out += "\x1b[0m\x1b[?25l\x1b[H\x1b[2J";
  const auto lines = size_message(size_);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += "\x1b[" + std::to_string(i + 1) + ";1H";
    out += lines[i];
  }
  size_message_shown_ = true;
  valid_ = false;
  pen_known_ = false;
  cursor_row_ = cursor_column_ = -1;
  cursor_visible_ = 0;
  showing_blink_ = false;
  return out;
}

std::string ScreenRenderer::render(const VideoSnapshot& snapshot, bool blink_visible) {
  if (!fits()) return render_size_message();

  const bool image = capabilities_.sixel && snapshot.graphics();
  if (snapshot.mode != shown_mode_) valid_ = false;
  // A text screen as shown before: only its rows that changed, or that blink into their other
  // half, are composed and compared (a status line changing a hundred times a second leaves
  // the other 24 alone). A row with no visible blinking cell looks the same in either half.
  if (valid_ && !snapshot.graphics() && snapshot.columns == shown_columns_) {
    std::string out;
    bool blinking = false;
    for (int row = 0; row < kTerminalRows; ++row) {
      const auto first = snapshot.cells.begin() + row * kMaxTextColumns;
      const auto shown_first = shown_cells_.begin() + row * kMaxTextColumns;
      const bool same =
          std::equal(first, first + kMaxTextColumns, shown_first) &&
          (blink_visible == shown_blink_visible_ || !row_blinks_[static_cast<std::size_t>(row)]);
      if (!same) {
        std::array<TerminalCell, kTerminalColumns> cells;
        row_blinks_[static_cast<std::size_t>(row)] =
            compose_text_row(snapshot, {blink_visible, false}, row, cells.data());
        draw_row(out, row, cells.data());
        std::copy(cells.begin(), cells.end(), &cell_at(shown_, row, 0));
        std::copy(first, first + kMaxTextColumns, shown_first);
      }
      blinking = blinking || row_blinks_[static_cast<std::size_t>(row)];
    }
    showing_blink_ = blinking;
    shown_blink_visible_ = blink_visible;
    draw_cursor(out, snapshot);
    return out;
  }
  const ComposedScreen composed = compose_screen(snapshot, {blink_visible, image});

  std::string out;
  if (!valid_) {
    out += "\x1b[0m\x1b[?7l\x1b[H\x1b[2J";
    pen_known_ = false;
    cursor_row_ = cursor_column_ = -1;
    cursor_visible_ = -1;
    cursor_style_ = -1;
    shown_pixels_.clear();
  }
  if (image) draw_image(out, snapshot);
  draw_cells(out, composed.grid);
  valid_ = true;
  shown_ = composed.grid;
  shown_mode_ = snapshot.mode;
  showing_blink_ = composed.has_blinking;
  shown_columns_ = snapshot.columns;
  shown_cells_ = snapshot.cells;
  shown_blink_visible_ = blink_visible;
  row_blinks_ = composed.row_blinks;
  if (snapshot.graphics()) shown_columns_ = -1;  // the next text screen is composed whole
  draw_cursor(out, snapshot);
  return out;
}

}  // namespace pc::host
