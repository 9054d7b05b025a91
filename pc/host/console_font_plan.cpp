#include "pc/host/console_font_plan.h"

#include <algorithm>
#include <cstdio>

namespace pc::host {
namespace {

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

std::variant<AssembledFont, std::string> assemble_cp437_font_from(
    const std::vector<FontFile>& files, int height, const PsfSource& source) {
  std::vector<PsfFont> fonts;
  fonts.reserve(files.size());
  for (const FontFile& file : files) {
    auto font = source(file.name);
    if (auto* error = std::get_if<std::string>(&font)) return *error;
    fonts.push_back(std::get<PsfFont>(std::move(font)));
  }
  std::vector<GlyphSource> sources;
  for (std::size_t i = 0; i < files.size(); ++i) {
    sources.push_back({&fonts[i], files[i].lookup, files[i].codes});
  }
  return assemble_cp437_font(sources, height);
}

std::variant<ConsoleFonts, std::string> assemble_console_fonts(const PsfSource& source,
                                                               const std::string& where) {
  ConsoleFonts fonts;
  const struct {
    const std::vector<FontFile>& files;
    int height;
    Cp437Font& into;
  } plan[] = {{text_font_files(), 16, fonts.text}, {graphics_font_files(), 8, fonts.graphics}};
  for (const auto& step : plan) {
    auto loaded = assemble_cp437_font_from(step.files, step.height, source);
    if (auto* error = std::get_if<std::string>(&loaded)) return *error;
    auto& assembled = std::get<AssembledFont>(loaded);
    if (!assembled.missing.empty()) {
      char code[8];
      std::snprintf(code, sizeof code, "%02Xh", assembled.missing.front());
      return "the 8 x " + std::to_string(step.height) + " font " + where +
             " has no glyph for character " + code;
    }
    step.into = std::move(assembled.font);
  }
  return fonts;
}

}  // namespace pc::host
