/*
 * Builds the 256 glyphs of the graphics modes from two 8 x 8 fonts. Assembly looks up each code's
 * character in the first font and falls back to the same position in the second where the code
 * pages agree. graphics_glyph() does this once for the embedded fonts and then only indexes the
 * result.
 */
#include "pc/graphics_font.h"

#include <span>
#include <stdexcept>

#include "pc/cp437.h"
#include "pc/embedded_font.h"

namespace pc {
namespace {

// Where code page 865 shows another character than 437 (ø, Ø, ¤ for ¢, ¥, »).
bool cp865_differs(std::uint8_t code) {
  return code == 0x9B || code == 0x9D || code == 0xAF;
}

bool is_8x8(const PsfFont& font) {
  return font.width == 8 && font.height == 8 && font.bytes_per_glyph == 8;
}

// Relies on is_8x8() having passed: one byte a line, so glyph 3 is bytes 24 to 31.
Glyph8x8 glyph_at(const PsfFont& font, std::size_t glyph) {
  Glyph8x8 out{};
  for (std::size_t y = 0; y < out.size(); ++y) out[y] = font.glyphs[glyph * 8 + y];
  return out;
}

}  // namespace

std::optional<GraphicsFont> assemble_graphics_font(const PsfFont& named, const PsfFont& cp865) {
  if (!is_8x8(named) || !is_8x8(cp865) || cp865.glyph_count() < 256) return std::nullopt;
  GraphicsFont out;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const auto glyph = named.find(cp437_to_unicode(c));
    // The table may name a glyph past the font's end; such an entry counts as not found.
    if (glyph && *glyph < named.glyph_count()) {
      out.glyphs[c] = glyph_at(named, *glyph);
    } else if (!cp865_differs(c)) {
      out.glyphs[c] = glyph_at(cp865, c);
    } else {
      // The glyph stays all zero, as it was initialized.
      out.missing.push_back(c);
    }
  }
  return out;
}

const Glyph8x8& graphics_glyph(std::uint8_t code) {
  static const std::array<Glyph8x8, 256> glyphs = [] {
    const auto named = parse_psf(std::span(kGraphicsFontNamed, kGraphicsFontNamedSize));
    const auto cp865 = parse_psf(std::span(kGraphicsFontCp865, kGraphicsFontCp865Size));
    const auto font = named && cp865 ? assemble_graphics_font(*named, *cp865) : std::nullopt;
    if (!font || !font->missing.empty()) {
      throw std::logic_error("the built-in 8 x 8 fonts are not a whole code-page-437 font");
    }
    return font->glyphs;
  }();  // immutable once built
  return glyphs[code];
}

}  // namespace pc
