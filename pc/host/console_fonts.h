#pragma once

#include <cstdint>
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

// Reads a PSF file, gzip-compressed or not.
std::variant<PsfFont, std::string> read_psf_file(const std::string& path);

// Assembles a font from its files in `directory`; an error names the file that failed.
std::variant<AssembledFont, std::string> load_cp437_font(const std::string& directory,
                                                         const std::vector<FontFile>& files,
                                                         int height);

// Both fonts, every glyph present, or an error saying what is missing.
std::variant<ConsoleFonts, std::string> load_console_fonts(const std::string& directory);

// Where the distribution installs console fonts.
std::string default_console_font_directory();

}  // namespace pc::host
