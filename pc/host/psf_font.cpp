/*
 * Decodes a console font from raw bytes and answers which pixels a glyph sets and which glyph
 * shows a character. parse reads either header version into the same few sizes, checks them
 * against the length of the data, copies the bitmaps and then walks the optional Unicode table.
 * pixel and glyph_of work only on what parse stored, so the input bytes are not needed afterwards.
 */
#include "pc/host/psf_font.h"

#include <cstring>

namespace pc::host {
namespace {

constexpr std::uint8_t kPsf1Magic[2] = {0x36, 0x04};
constexpr std::uint8_t kPsf1Mode512 = 0x01;
constexpr std::uint8_t kPsf1ModeHasTable = 0x02;
constexpr std::uint8_t kPsf1ModeSequences = 0x04;
constexpr std::uint16_t kPsf1Separator = 0xFFFF;
constexpr std::uint16_t kPsf1SequenceStart = 0xFFFE;

constexpr std::uint8_t kPsf2Magic[4] = {0x72, 0xB5, 0x4A, 0x86};
constexpr std::uint32_t kPsf2HasTable = 0x01;
constexpr std::uint8_t kPsf2Separator = 0xFF;
constexpr std::uint8_t kPsf2SequenceStart = 0xFE;

// Larger fonts than this are not console fonts: refuse them rather than allocate on a guess.
constexpr std::uint32_t kMaxGlyphs = 65536;
// In version 2 this bounds a glyph to 64 rows of 8 bytes. With 65536 glyphs that is 32 MiB at
// most, so the int arithmetic in pixel cannot overflow.
constexpr std::uint32_t kMaxSide = 64;

// The caller must make sure that four bytes exist at `at`. Widening each byte before the shift
// keeps a high top byte from overflowing a signed int.
std::uint32_t read_le32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// Decodes one UTF-8 character at `at`, advancing it; nullopt for a malformed one.
std::optional<char32_t> read_utf8(std::span<const std::uint8_t> bytes, std::size_t& at) {
  // Needs `at` inside the data; the loop in parse guarantees it.
  const std::uint8_t lead = bytes[at];
  int extra = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    c = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    c = lead & 0x07;
  } else {
    // The bad byte is consumed, or the caller would meet it again forever.
    ++at;
    return std::nullopt;
  }
  ++at;
  for (int i = 0; i < extra; ++i) {
    // The offending byte is left unread. It may be a glyph separator, and swallowing that would
    // shift all later characters to the wrong glyph.
    if (at >= bytes.size() || (bytes[at] & 0xC0) != 0x80) return std::nullopt;
    c = (c << 6) | (bytes[at++] & 0x3F);
  }
  return c;
}

}  // namespace

std::variant<PsfFont, PsfFont::Error> PsfFont::parse(std::span<const std::uint8_t> bytes) {
  PsfFont font;
  std::size_t header = 0;
  bool has_table = false;
  bool version2 = false;
  if (bytes.size() >= 4 && std::memcmp(bytes.data(), kPsf1Magic, 2) == 0) {
    const std::uint8_t mode = bytes[2];
    font.width_ = 8;
    font.height_ = bytes[3];
    font.glyph_count_ = (mode & kPsf1Mode512) != 0 ? 512 : 256;
    has_table = (mode & (kPsf1ModeHasTable | kPsf1ModeSequences)) != 0;
    header = 4;
  } else if (bytes.size() >= 32 && std::memcmp(bytes.data(), kPsf2Magic, 4) == 0) {
    version2 = true;
    const std::uint32_t header_size = read_le32(bytes, 8);
    const std::uint32_t flags = read_le32(bytes, 12);
    const std::uint32_t count = read_le32(bytes, 16);
    const std::uint32_t glyph_bytes = read_le32(bytes, 20);
    const std::uint32_t height = read_le32(bytes, 24);
    const std::uint32_t width = read_le32(bytes, 28);
    // The limits come before the multiplication below, which could otherwise wrap around and match
    // by accident. Zero height is caught later, together with version 1.
    if (count == 0 || count > kMaxGlyphs || width == 0 || width > kMaxSide || height > kMaxSide) {
      return Error{"not a console font (size out of range)"};
    }
    // Rows are padded to whole bytes: width 10 takes (10 + 7) / 8 = 2 bytes, so 2 rows make 4.
    if (glyph_bytes != height * ((width + 7) / 8)) return Error{"glyph size does not match"};
    // Glyphs start where the header says, which may be past 32. Keeping that within the data also
    // keeps the subtraction in the size check below from wrapping.
    if (header_size < 32 || header_size > bytes.size()) return Error{"truncated header"};
    font.width_ = static_cast<int>(width);
    font.height_ = static_cast<int>(height);
    font.glyph_count_ = static_cast<int>(count);
    has_table = (flags & kPsf2HasTable) != 0;
    header = header_size;
  } else {
    return Error{"not a PSF font"};
  }
  if (font.height_ == 0) return Error{"not a console font (size out of range)"};
  font.row_bytes_ = (font.width_ + 7) / 8;
  const std::size_t bitmap_size = static_cast<std::size_t>(font.glyph_count_) *
                                  static_cast<std::size_t>(font.height_ * font.row_bytes_);
  if (bytes.size() - header < bitmap_size) return Error{"truncated glyphs"};
  font.bitmaps_.assign(bytes.begin() + static_cast<std::ptrdiff_t>(header),
                       bytes.begin() + static_cast<std::ptrdiff_t>(header + bitmap_size));
  if (!has_table) return font;

  // The table: for each glyph in turn its characters, then (after a sequence mark) character
  // sequences that draw as this glyph, then a separator. Sequences are skipped: a PC cell
  // shows one character.
  std::size_t at = header + bitmap_size;
  int glyph = 0;
  bool in_sequences = false;
  while (glyph < font.glyph_count_ && at < bytes.size()) {
    std::optional<char32_t> c;
    if (version2) {
      // 0xFF and 0xFE cannot occur in UTF-8, so the marks can be recognised before decoding.
      if (bytes[at] == kPsf2Separator) {
        ++glyph;
        ++at;
        in_sequences = false;
        continue;
      }
      if (bytes[at] == kPsf2SequenceStart) {
        in_sequences = true;
        ++at;
        continue;
      }
      c = read_utf8(bytes, at);
    } else {
      // A lone last byte cannot form a 16-bit entry; leaving here ends in the truncation error.
      if (at + 1 >= bytes.size()) break;
      const auto value = static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
      at += 2;
      if (value == kPsf1Separator) {
        ++glyph;
        in_sequences = false;
        continue;
      }
      if (value == kPsf1SequenceStart) {
        in_sequences = true;
        continue;
      }
      c = value;
    }
    // Once a sequence has begun, everything up to the separator is ignored, as are malformed
    // characters.
    if (c && !in_sequences) font.unicode_.emplace(*c, glyph);  // keeps the first glyph
  }
  // Each glyph needs its separator, even one without characters. Bytes after the last separator
  // are not looked at.
  if (glyph < font.glyph_count_) return Error{"truncated Unicode table"};
  return font;
}

bool PsfFont::pixel(int index, int x, int y) const {
  if (index < 0 || index >= glyph_count_ || x < 0 || x >= width_ || y < 0 || y >= height_) {
    return false;
  }
  const std::size_t row = static_cast<std::size_t>((index * height_ + y) * row_bytes_);
  const std::uint8_t byte = bitmaps_[row + static_cast<std::size_t>(x / 8)];
  // The top bit is the leftmost pixel: x = 9 reads the second byte with mask 0x80 >> 1 = 0x40.
  return (byte & (0x80 >> (x % 8))) != 0;
}

std::optional<int> PsfFont::glyph_of(char32_t c) const {
  const auto found = unicode_.find(c);
  if (found == unicode_.end()) return std::nullopt;
  return found->second;
}

}  // namespace pc::host
