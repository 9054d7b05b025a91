#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pc/host/cp437_font.h"
#include "pc/host/psf_font.h"

namespace pc::host {

// The two character generators of the PC's screen: 8 x 16 for the text modes, 8 x 8 for the
// text layer of the graphics modes.
struct ConsoleFonts {
  Cp437Font text;
  Cp437Font graphics;
};

// One console font file of the plan and how its glyphs are looked up.
struct FontFile {
  std::string_view name;  // in the console font directory
  GlyphSource::Lookup lookup = GlyphSource::Lookup::unicode_table;
  std::vector<std::uint8_t> codes;  // code_position: the codes taken from it
};

// The files each font is assembled from, first choice first (Debian's console-data fonts).
const std::vector<FontFile>& text_font_files();
const std::vector<FontFile>& graphics_font_files();

// Gives the font of a file of the plan by its name, or an error naming what failed: read from
// the font directory, or embedded in the build.
using PsfSource = std::function<std::variant<PsfFont, std::string>(std::string_view name)>;

std::variant<AssembledFont, std::string> assemble_cp437_font_from(
    const std::vector<FontFile>& files, int height, const PsfSource& source);

// Both fonts, every glyph present, or an error saying what is missing; `where` says where the
// files came from.
std::variant<ConsoleFonts, std::string> assemble_console_fonts(const PsfSource& source,
                                                               const std::string& where);

}  // namespace pc::host
