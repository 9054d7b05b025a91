#pragma once

#include <map>
#include <string>
#include <vector>

namespace pc {

// The codes whose glyph repeats an earlier code's, as "B5 looks like B4", among the 256 glyphs
// of a code-page-437 font (each a string of its scan lines). Apart from the three blanks (00, 20
// and FF) every glyph differs: a table that names look-alikes for missing characters, or a font
// off by a position, shows here.
inline std::vector<std::string> look_alikes(const std::vector<std::string>& glyphs) {
  constexpr char kHex[] = "0123456789ABCDEF";
  const auto hex = [&](int code) { return std::string{kHex[code >> 4], kHex[code & 15]}; };
  std::vector<std::string> faults;
  std::map<std::string, int> seen;
  for (int code = 1; code < 255 && static_cast<std::size_t>(code) < glyphs.size(); ++code) {
    if (code == 0x20) continue;
    const auto [at, inserted] = seen.emplace(glyphs[static_cast<std::size_t>(code)], code);
    if (!inserted) faults.push_back(hex(code) + " looks like " + hex(at->second));
  }
  return faults;
}

}  // namespace pc
