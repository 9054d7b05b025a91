/*
 * Turns a screen snapshot into JSON: a string of glyphs and a string of attributes for each text
 * row, and rows of pixels only for a graphics screen.
 */
#include "run/screen_json.h"

#include <string>

#include "pc/cp437.h"

namespace run {

nlohmann::json screen_to_json(const pc::VideoSnapshot& snapshot) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  nlohmann::json text = nlohmann::json::array();
  nlohmann::json attributes = nlohmann::json::array();
  for (int row = 0; row < pc::kTextRows; ++row) {
    std::string glyphs;
    std::string attrs;
    for (int column = 0; column < snapshot.columns; ++column) {
      const pc::Cell& cell = snapshot.cell(row, column);
      // A glyph may take several bytes in UTF-8, so a byte offset in this string is not a column.
      glyphs += pc::cp437_to_utf8(cell.character);
      // Two hex digits for each cell, high half first: attribute 31 gives 1F.
      attrs += kHex[cell.attribute >> 4];
      attrs += kHex[cell.attribute & 15];
    }
    text.push_back(glyphs);
    attributes.push_back(attrs);
  }
  nlohmann::json screen = {
      {"mode", snapshot.mode},
      {"columns", snapshot.columns},
      {"cursor",
       {{"row", snapshot.cursor.row},
        {"column", snapshot.cursor.column},
        {"visible", snapshot.cursor.visible}}},
      {"text", text},
      {"attributes", attributes},
  };
  if (snapshot.graphics()) {
    nlohmann::json pixels = nlohmann::json::array();
    // One character for each pixel: value 3 becomes `3`, which gives a digit only for 0 to 9.
    for (int y = 0; y < snapshot.pixel_height; ++y) {
      std::string line;
      for (int x = 0; x < snapshot.pixel_width; ++x)
        line += static_cast<char>('0' + snapshot.pixel(x, y));
      pixels.push_back(line);
    }
    screen["pixels"] = pixels;
  }
  return screen;
}

}  // namespace run
