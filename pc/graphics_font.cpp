#include "pc/graphics_font.h"

#include <span>
#include <stdexcept>

#include "pc/cp437.h"
#include "pc/embedded_font.h"
#include "pc/psf_font.h"

namespace pc {
namespace {

struct GlyphTable {
  std::array<Glyph8x8, 256> glyphs{};

  GlyphTable() {
    const auto font = parse_psf(std::span(kEmbeddedFont, kEmbeddedFontSize));
    if (!font || font->width != 8 || font->height != 8) {
      throw std::logic_error("the built-in 8 x 8 font is not one");
    }
    const auto replacement = font->find(U'\uFFFD');
    for (int code = 0; code < 256; ++code) {
      const auto c = static_cast<std::uint8_t>(code);
      auto glyph = font->find(cp437_to_unicode(c));
      if (!glyph) glyph = replacement;
      if (!glyph) continue;
      for (int y = 0; y < 8; ++y) {
        glyphs[c][static_cast<std::size_t>(y)] =
            font->glyphs[*glyph * font->bytes_per_glyph + static_cast<std::size_t>(y)];
      }
    }
  }
};

}  // namespace

const Glyph8x8& graphics_glyph(std::uint8_t code) {
  static const GlyphTable table;  // immutable once built
  return table.glyphs[code];
}

}  // namespace pc
