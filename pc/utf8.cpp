/*
 * Converts between UTF-8 and code points. decode_utf8() takes its length from utf8_length() and
 * does all the checking; next_utf8() uses both to step through a text, and printable_text()
 * rebuilds a text from those steps with append_utf8(). No state is kept between calls: the
 * position in a text is the caller's `at`.
 */
#include "pc/utf8.h"

namespace pc {

std::size_t utf8_length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::optional<char32_t> decode_utf8(std::string_view sequence) {
  if (sequence.empty()) return std::nullopt;
  const auto lead = static_cast<std::uint8_t>(sequence[0]);
  const std::size_t length = utf8_length(lead);
  if (length == 0 || sequence.size() != length) return std::nullopt;
  if (length == 1) return lead;
  // The mask is 1Fh, 0Fh or 07h for 2, 3 or 4 bytes. C3h A9h leaves 3, then 3 << 6 | 29h = E9h.
  char32_t c = lead & (0x7Fu >> length);  // the lead's bits after its length marker
  for (const char byte : sequence.substr(1)) {
    const auto b = static_cast<std::uint8_t>(byte);
    if (!is_utf8_continuation(b)) return std::nullopt;
    c = c << 6 | (b & 0x3Fu);
  }
  // The smallest code point each length is for: anything less is overlong.
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  return c;
}

std::optional<char32_t> next_utf8(std::string_view text, std::size_t& at) {
  const std::size_t length = utf8_length(static_cast<std::uint8_t>(text[at]));
  // substr stops at the end of the text, so a cut-short sequence arrives too short and is refused;
  // so is the empty one that length 0 gives.
  const auto c = decode_utf8(text.substr(at, length));
  at += c ? length : 1;
  return c;
}

// Does not check `c`: surrogates and values above U+10FFFF are the caller's to keep out.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string printable_text(std::string_view text) {
  constexpr char32_t kReplacement = 0xFFFD;
  std::string out;
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::optional<char32_t> c = next_utf8(text, at);
    if (!c) {
      append_utf8(out, kReplacement);
    } else if (*c >= '\t' && *c <= '\r') {
      out += ' ';
    } else if (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F)) {
      append_utf8(out, kReplacement);
    } else {
      append_utf8(out, *c);
    }
  }
  return out;
}

}  // namespace pc
