/*
 * Loads console fonts from a directory on disk. Each file is unpacked into memory and parsed, and
 * the font plan then picks glyphs from the results. Errors travel back as strings in the variants,
 * and the first one ends the load.
 */
#include "pc/host/console_fonts.h"

#include <zlib.h>

#include <cstdio>
#include <memory>

namespace pc::host {
namespace {

// gzread reads plain files too, so one reader does both. A console font is a few kilobytes:
// anything much larger is not one.
constexpr std::size_t kMaxFontFile = 4 * 1024 * 1024;

std::variant<std::vector<std::uint8_t>, std::string> read_gzip_file(const std::string& path) {
  // The unique_ptr closes the file on every return path and skips gzclose when opening failed.
  const std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(path.c_str(), "rb"), gzclose);
  if (!file) return "cannot read " + path;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[8192];
  for (;;) {
    const int got = gzread(file.get(), buffer, sizeof buffer);
    if (got < 0) return "cannot read " + path + " (damaged)";
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
    // Checked after each block of unpacked bytes, so a small file that expands enormously stops at
    // most one buffer past the limit.
    if (bytes.size() > kMaxFontFile) return path + " is too large for a console font";
  }
  return bytes;
}

}  // namespace

std::variant<PsfFont, std::string> read_psf_file(const std::string& path) {
  auto bytes = read_gzip_file(path);
  if (auto* error = std::get_if<std::string>(&bytes)) return *error;
  auto parsed = PsfFont::parse(std::get<std::vector<std::uint8_t>>(bytes));
  // The parser sees only bytes, so the path is added here.
  if (auto* error = std::get_if<PsfFont::Error>(&parsed)) return path + ": " + error->message;
  return std::get<PsfFont>(std::move(parsed));
}

std::variant<AssembledFont, std::string> load_cp437_font(const std::string& directory,
                                                         const std::vector<FontFile>& files,
                                                         int height) {
  // Capturing by reference is enough, because the source is called only while the assembly runs.
  return assemble_cp437_font_from(files, height, [&](std::string_view name) {
    return read_psf_file(directory + "/" + std::string(name));
  });
}

std::variant<ConsoleFonts, std::string> load_console_fonts(const std::string& directory) {
  return assemble_console_fonts(
      [&](std::string_view name) { return read_psf_file(directory + "/" + std::string(name)); },
      "in " + directory);
}

std::string default_console_font_directory() {
  return PC_CONSOLE_FONT_DIRECTORY;
}

}  // namespace pc::host
