/*
 * Gives the font plan a source that looks a file up by name in the table built into the program
 * and parses it from memory. A file that is missing or does not parse comes back as a message
 * naming it.
 */
#include "pc/host/web/embedded_fonts.h"

#include <span>

#include "pc/host/web/embedded_font_files.h"

namespace pc::host::web {

std::variant<ConsoleFonts, std::string> embedded_console_fonts() {
  const PsfSource source = [](std::string_view name) -> std::variant<PsfFont, std::string> {
    for (std::size_t i = 0; i < kEmbeddedFontFileCount; ++i) {
      const EmbeddedFontFile& file = kEmbeddedFontFiles[i];
      if (name != file.name) continue;
      auto parsed = PsfFont::parse(std::span<const std::uint8_t>(file.bytes, file.size));
      if (auto* error = std::get_if<PsfFont::Error>(&parsed)) {
        return std::string(name) + ": " + error->message;
      }
      return std::get<PsfFont>(std::move(parsed));
    }
    return std::string(name) + " was not embedded in the build";
  };
  return assemble_console_fonts(source, "embedded in the build");
}

}  // namespace pc::host::web
