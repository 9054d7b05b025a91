#include "pc/host/console_fonts.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace pc::host {
namespace {

// gzread reads plain files too, so one reader does both. A console font is a few kilobytes:
// anything much larger is not one.
constexpr std::size_t kMaxFontFile = 4 * 1024 * 1024;

std::variant<std::vector<std::uint8_t>, std::string> read_gzip_file(const std::string& path) {
  const std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(path.c_str(), "rb"), gzclose);
  if (!file) return "cannot read " + path;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[8192];
  for (;;) {
    const int got = gzread(file.get(), buffer, sizeof buffer);
    if (got < 0) return "cannot read " + path + " (damaged)";
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
    if (bytes.size() > kMaxFontFile) return path + " is too large for a console font";
  }
  return bytes;
}

std::vector<std::uint8_t> all_codes_but(std::initializer_list<std::uint8_t> excluded) {
  std::vector<std::uint8_t> codes;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    if (std::find(excluded.begin(), excluded.end(), c) == excluded.end()) codes.push_back(c);
  }
  return codes;
}

}  // namespace

const std::vector<FontFile>& text_font_files() {
  // The VGA's own 8 x 16 font; its Unicode table names all 256 glyphs of code page 437.
  static const std::vector<FontFile> files = {
      {"default8x16.psf.gz", GlyphSource::Lookup::unicode_table, {}},
  };
  return files;
}

const std::vector<FontFile>& graphics_font_files() {
  // No 8 x 8 font's Unicode table covers all of code page 437, and some tables name look-alikes
  // (console-setup's VGA fonts show the double-line box characters as single lines). iso01.f08
  // gives the glyphs its table names; cp865-8x8, of the same design and laid out in code page
  // 865, gives the rest: 865 agrees with 437 but for 9Bh, 9Dh and AFh.
  static const std::vector<FontFile> files = {
      {"iso01.f08.psf.gz", GlyphSource::Lookup::unicode_table, {}},
      {"cp865-8x8.psf.gz", GlyphSource::Lookup::code_position, all_codes_but({0x9B, 0x9D, 0xAF})},
  };
  return files;
}

std::variant<PsfFont, std::string> read_psf_file(const std::string& path) {
  auto bytes = read_gzip_file(path);
  if (auto* error = std::get_if<std::string>(&bytes)) return *error;
  auto parsed = PsfFont::parse(std::get<std::vector<std::uint8_t>>(bytes));
  if (auto* error = std::get_if<PsfFont::Error>(&parsed)) return path + ": " + error->message;
  return std::get<PsfFont>(std::move(parsed));
}

std::variant<AssembledFont, std::string> load_cp437_font(const std::string& directory,
                                                         const std::vector<FontFile>& files,
                                                         int height) {
  std::vector<PsfFont> fonts;
  fonts.reserve(files.size());
  for (const FontFile& file : files) {
    auto font = read_psf_file(directory + "/" + std::string(file.name));
    if (auto* error = std::get_if<std::string>(&font)) return *error;
    fonts.push_back(std::get<PsfFont>(std::move(font)));
  }
  std::vector<GlyphSource> sources;
  for (std::size_t i = 0; i < files.size(); ++i) {
    sources.push_back({&fonts[i], files[i].lookup, files[i].codes});
  }
  return assemble_cp437_font(sources, height);
}

std::variant<ConsoleFonts, std::string> load_console_fonts(const std::string& directory) {
  ConsoleFonts fonts;
  const struct {
    const std::vector<FontFile>& files;
    int height;
    Cp437Font& into;
  } plan[] = {{text_font_files(), 16, fonts.text}, {graphics_font_files(), 8, fonts.graphics}};
  for (const auto& step : plan) {
    auto loaded = load_cp437_font(directory, step.files, step.height);
    if (auto* error = std::get_if<std::string>(&loaded)) return *error;
    auto& assembled = std::get<AssembledFont>(loaded);
    if (!assembled.missing.empty()) {
      char code[8];
      std::snprintf(code, sizeof code, "%02Xh", assembled.missing.front());
      return "the 8 x " + std::to_string(step.height) + " font in " + directory +
             " has no glyph for character " + code;
    }
    step.into = std::move(assembled.font);
  }
  return fonts;
}

std::string default_console_font_directory() {
  return PC_CONSOLE_FONT_DIRECTORY;
}

}  // namespace pc::host
