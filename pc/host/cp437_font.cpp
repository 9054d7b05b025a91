/*
 * Builds a 256-glyph bitmap by asking the sources, in order, for each code's glyph and packing its
 * pixels into row bytes. A code that every source declines keeps the zeroed rows and the -1 set at
 * the start, and is listed as missing.
 */
#include "pc/host/cp437_font.h"

#include <algorithm>

#include "pc/cp437.h"

namespace pc::host {
namespace {

std::optional<int> glyph_for(const GlyphSource& source, std::uint8_t code) {
  if (source.lookup == GlyphSource::Lookup::unicode_table) {
    return source.font->glyph_of(cp437_to_unicode(code));
  }
  // With an empty list a position source gives nothing.
  if (std::find(source.codes.begin(), source.codes.end(), code) == source.codes.end()) {
    return std::nullopt;
  }
  // A listed code past the font's last glyph is left to the next source.
  if (code >= source.font->glyph_count()) return std::nullopt;
  return code;
}

}  // namespace

AssembledFont assemble_cp437_font(std::span<const GlyphSource> sources, int height) {
  AssembledFont out;
  out.font.height = height;
  out.font.rows.assign(static_cast<std::size_t>(256 * height), 0);
  out.source.fill(-1);
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    for (std::size_t i = 0; i < sources.size(); ++i) {
      const GlyphSource& source = sources[i];
      if (source.font == nullptr || source.font->width() != 8 || source.font->height() != height) {
        continue;
      }
      const auto glyph = glyph_for(source, c);
      if (!glyph) continue;
      for (int y = 0; y < height; ++y) {
        std::uint8_t row = 0;
        for (int x = 0; x < 8; ++x) {
          // The shift binds before the or: x = 0 sets 0x80, x = 7 sets 0x01.
          if (source.font->pixel(*glyph, x, y)) row = static_cast<std::uint8_t>(row | 0x80 >> x);
        }
        out.font.rows[static_cast<std::size_t>(code * height + y)] = row;
      }
      // Skipped sources still count, so i indexes the caller's list.
      out.source[static_cast<std::size_t>(code)] = static_cast<int>(i);
      break;
    }
    if (out.source[static_cast<std::size_t>(code)] < 0) out.missing.push_back(c);
  }
  return out;
}

}  // namespace pc::host
