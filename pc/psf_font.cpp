/*
 * Reads console font bytes of either PSF version into a PsfFont and looks up characters and pixels
 * in the result. parse_psf picks the parser by the leading magic bytes. Each parser checks the
 * header and the total size before copying the glyphs, then walks the optional Unicode table,
 * whose entries follow glyph order. Data that ends too early yields no font rather than a partial
 * one.
 */
#include "pc/psf_font.h"

#include <string_view>

#include "pc/utf8.h"

namespace pc {
namespace {

constexpr std::uint8_t kPsf1Magic[] = {0x36, 0x04};
constexpr std::uint8_t kPsf2Magic[] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint8_t kPsf1Has512 = 0x01;
constexpr std::uint8_t kPsf1HasTable = 0x02;
constexpr std::uint32_t kPsf2HasTable = 0x01;
constexpr std::uint16_t kPsf1Separator = 0xFFFF;  // ends a glyph's entry
constexpr std::uint16_t kPsf1Sequence = 0xFFFE;   // starts the sequences of combining forms
constexpr std::uint8_t kPsf2Separator = 0xFF;
constexpr std::uint8_t kPsf2Sequence = 0xFE;

// Folds from the last byte down, so 34h 12h becomes 1234h. Callers must have checked that the
// bytes exist.
std::uint32_t little_endian(std::span<const std::uint8_t> bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | bytes[at + static_cast<std::size_t>(i)];
  return value;
}

bool starts_with(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> magic) {
  if (bytes.size() < magic.size()) return false;
  for (std::size_t i = 0; i < magic.size(); ++i) {
    if (bytes[i] != magic[i]) return false;
  }
  return true;
}

std::optional<PsfFont> parse_psf1(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 4) return std::nullopt;
  const std::uint8_t mode = bytes[2];
  PsfFont font;
  font.width = 8;
  font.height = bytes[3];
  font.bytes_per_row = 1;
  font.bytes_per_glyph = bytes[3];
  const std::size_t count = (mode & kPsf1Has512) != 0 ? 512 : 256;
  // With 256 glyphs of 16 lines the table starts at 4 + 256 * 16 = 4100; the size check must
  // precede the copy.
  const std::size_t table = 4 + count * font.bytes_per_glyph;
  if (font.height == 0 || bytes.size() < table) return std::nullopt;
  font.glyphs.assign(bytes.begin() + 4, bytes.begin() + static_cast<std::ptrdiff_t>(table));
  if ((mode & kPsf1HasTable) == 0) return font;
  std::size_t glyph = 0;
  bool in_sequences = false;
  // Ends once every glyph has had its separator; running out of bytes before that rejects the
  // font.
  for (std::size_t at = table; glyph < count; at += 2) {
    if (at + 2 > bytes.size()) return std::nullopt;
    const auto unit = static_cast<std::uint16_t>(little_endian(bytes, at, 2));
    if (unit == kPsf1Separator) {
      ++glyph;
      in_sequences = false;
    } else if (unit == kPsf1Sequence) {
      in_sequences = true;
    } else if (!in_sequences) {
      // emplace keeps the first glyph when a character is listed twice. Sequences are skipped, as
      // the map is keyed by single characters.
      font.glyph_of.emplace(unit, glyph);
    }
  }
  return font;
}

std::optional<PsfFont> parse_psf2(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 32) return std::nullopt;
  const std::uint32_t header_size = little_endian(bytes, 8, 4);
  const std::uint32_t flags = little_endian(bytes, 12, 4);
  const std::uint32_t count = little_endian(bytes, 16, 4);
  const std::uint32_t glyph_size = little_endian(bytes, 20, 4);
  const std::uint32_t height = little_endian(bytes, 24, 4);
  const std::uint32_t width = little_endian(bytes, 28, 4);
  // These limits also bound the glyph data: at most 65536 glyphs of 8 * 64 = 512 bytes. A header
  // longer than 32 bytes is accepted, and the glyphs start after it.
  if (width == 0 || height == 0 || width > 64 || height > 64 || count > 65536 || header_size < 32) {
    return std::nullopt;
  }
  PsfFont font;
  font.width = static_cast<int>(width);
  font.height = static_cast<int>(height);
  // Rows are padded to whole bytes: a width of 12 takes 2.
  font.bytes_per_row = (width + 7) / 8;
  font.bytes_per_glyph = glyph_size;
  if (glyph_size != font.bytes_per_row * height) return std::nullopt;
  const std::size_t table = std::size_t{header_size} + std::size_t{count} * glyph_size;
  if (bytes.size() < table) return std::nullopt;
  font.glyphs.assign(bytes.begin() + header_size,
                     bytes.begin() + static_cast<std::ptrdiff_t>(table));
  if ((flags & kPsf2HasTable) == 0) return font;
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  std::size_t glyph = 0;
  bool in_sequences = false;
  for (std::size_t at = table; glyph < count;) {
    if (at >= bytes.size()) return std::nullopt;
    // FFh and FEh never occur in UTF-8, so they can be tested before decoding.
    if (bytes[at] == kPsf2Separator) {
      ++glyph;
      in_sequences = false;
      ++at;
    } else if (bytes[at] == kPsf2Sequence) {
      in_sequences = true;
      ++at;
    } else {
      // next_utf8 has to advance `at`, since nothing else in this branch does.
      const auto c = next_utf8(text, at);
      if (!c) return std::nullopt;
      if (!in_sequences) font.glyph_of.emplace(*c, glyph);
    }
  }
  return font;
}

}  // namespace

std::optional<std::size_t> PsfFont::find(char32_t c) const {
  const auto it = glyph_of.find(c);
  if (it == glyph_of.end()) return std::nullopt;
  return it->second;
}

// No range checks: the glyph and coordinates must lie within the font. For x = 9 it tests 40h in
// the row's second byte.
bool PsfFont::pixel(std::size_t glyph, int x, int y) const {
  const std::size_t row = glyph * bytes_per_glyph + static_cast<std::size_t>(y) * bytes_per_row;
  const std::uint8_t byte = glyphs[row + static_cast<std::size_t>(x / 8)];
  return (byte & (0x80 >> (x % 8))) != 0;
}

std::optional<PsfFont> parse_psf(std::span<const std::uint8_t> bytes) {
  if (starts_with(bytes, kPsf1Magic)) return parse_psf1(bytes);
  if (starts_with(bytes, kPsf2Magic)) return parse_psf2(bytes);
  return std::nullopt;
}

}  // namespace pc
