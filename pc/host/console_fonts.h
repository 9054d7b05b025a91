#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pc/host/console_font_plan.h"

namespace pc::host {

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
