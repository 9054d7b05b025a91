/*
 * Turns the title's geometry and video pixels into plain text. One path walks each edge with
 * trace_line and marks the cells it passes on a character canvas. The other reads a snapshot in
 * blocks and gives each block one mark. Both cut trailing spaces but keep a newline for every row,
 * so blank rows still hold their place.
 */
#include "copydrill/testing/title_picture.h"

#include <vector>

#include "copydrill/console/screen/line_drawing.h"

namespace copydrill {

std::string title_picture(std::span<const TitleVertex> vertices, std::span<const TitleEdge> edges) {
  constexpr int kColumns = 57;  // x -70 to 70
  constexpr int kRows = 19;     // y 50 down to -40
  std::vector<std::string> canvas(kRows, std::string(kColumns, ' '));
  // Shifts x to start at 0, then divides by 2.5 in integers: -70 gives column 0, -50 gives 8 and
  // 70 gives 56, the last column.
  const auto column_of = [](int x) { return (x + 70) * 2 / 5; };
  const auto row_of = [](int y) { return (50 - y) / 5; };
  const int count = static_cast<int>(vertices.size());
  for (const TitleEdge& edge : edges) {
    // Vertex numbers start at 1. An edge naming a vertex outside the span is left out, which keeps
    // the indexing below in range.
    if (edge.first < 1 || edge.first > count || edge.second < 1 || edge.second > count) continue;
    const TitleVertex& a = vertices[static_cast<std::size_t>(edge.first - 1)];
    const TitleVertex& b = vertices[static_cast<std::size_t>(edge.second - 1)];
    trace_line(column_of(a.x), row_of(a.y), column_of(b.x), row_of(b.y), [&](int x, int y) {
      if (x >= 0 && x < kColumns && y >= 0 && y < kRows) {
        canvas[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = '#';
      }
    });
  }
  std::string text;
  for (std::string& line : canvas) {
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line;
    text += '\n';
  }
  return text;
}

std::string pixels_as_text(const pc::VideoSnapshot& screen, int left, int top, int width,
                           int height, int block_width, int block_height) {
  std::string text;
  for (int row = top; row < top + height; row += block_height) {
    std::string line;
    for (int column = left; column < left + width; column += block_width) {
      char mark = ' ';
      for (int y = row; y < row + block_height && y < screen.pixel_height; ++y) {
        for (int x = column; x < column + block_width && x < screen.pixel_width; ++x) {
          const std::uint8_t colour = screen.pixel(x, y);
          if (colour == 1) mark = '#';
          // Fills only a blank mark, so a '#' found earlier in the block stays.
          if (colour != 0 && mark == ' ') mark = '.';
        }
      }
      line += mark;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace copydrill
