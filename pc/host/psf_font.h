#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <variant>
#include <vector>

namespace pc::host {

// A console font in the PC Screen Font format (PSF 1 or 2), decoded from its bytes: glyph
// bitmaps, one row of whole bytes per scan line, leftmost pixel in the top bit, and the
// font's Unicode table (which character each glyph shows), if it has one.
class PsfFont {
 public:
  struct Error {
    std::string message;
  };
  // Bad or truncated data gives an Error, never a crash.
  static std::variant<PsfFont, Error> parse(std::span<const std::uint8_t> bytes);

  int width() const { return width_; }
  int height() const { return height_; }
  int glyph_count() const { return glyph_count_; }
  bool has_unicode_table() const { return !unicode_.empty(); }

  // Whether pixel (x, y) of glyph `index` is set; false outside the glyph.
  bool pixel(int index, int x, int y) const;
  // The glyph the Unicode table gives for a single character, if any (the first, when the
  // table lists the character for more than one glyph).
  std::optional<int> glyph_of(char32_t c) const;

 private:
  PsfFont() = default;

  int width_ = 0;
  int height_ = 0;
  int glyph_count_ = 0;
  int row_bytes_ = 0;
  std::vector<std::uint8_t> bitmaps_;
  std::unordered_map<char32_t, int> unicode_;
};

}  // namespace pc::host
