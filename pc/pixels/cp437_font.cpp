/*
 * Reorders a PSF font's glyphs into code-page-437 order, looking up each code's character in the
 * font's own Unicode table, and builds the embedded text font this way once, on first use,
 * throwing if it is incomplete.
 */
#include "pc/pixels/cp437_font.h"

#include <span>
#include <stdexcept>

#include "pc/cp437.h"
#include "pc/pixels/embedded_text_font.h"

namespace pc::pixels {

std::optional<AssembledFont> cp437_font_from(const PsfFont& font) {
  if (font.width != 8 || font.height <= 0) return std::nullopt;
  AssembledFont out;
  out.font.height = font.height;
  out.font.rows.assign(static_cast<std::size_t>(256 * font.height), 0);
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const auto glyph = font.find(cp437_to_unicode(c));
    if (!glyph || *glyph >= font.glyph_count()) {
      // The code keeps the zero rows assigned above, so it draws blank and later codes stay at
      // their offsets.
      out.missing.push_back(c);
      continue;
    }
    for (int y = 0; y < font.height; ++y) {
      // Eight pixels fit one byte, so row 3 of code 65 at height 16 lands at 65 * 16 + 3 = 1043.
      out.font.rows[static_cast<std::size_t>(code * font.height + y)] =
          font.glyphs[*glyph * font.bytes_per_glyph + static_cast<std::size_t>(y)];
    }
  }
  return out;
}

const Cp437Font& text_mode_font() {
  static const Cp437Font font = [] {
    const auto psf = parse_psf(std::span(kEmbeddedTextFont, kEmbeddedTextFontSize));
    const auto assembled = psf ? cp437_font_from(*psf) : std::nullopt;
    if (!assembled || assembled->font.height != 16 || !assembled->missing.empty()) {
      throw std::logic_error("the built-in 8 x 16 font is not a whole code-page-437 font");
    }
    return assembled->font;
  }();  // immutable once built
  return font;
}

}  // namespace pc::pixels
