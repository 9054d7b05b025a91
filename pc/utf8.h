#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc {

// UTF-8 as Unicode defines it: only the shortest form of a code point, no surrogates and
// nothing above U+10FFFF.

// The length of the sequence a lead byte starts (1 to 4), or 0 for a byte that starts none: a
// continuation byte, C0h and C1h (which could only start overlong forms) and F5h to FFh (which
// could only start values above U+10FFFF).
std::size_t utf8_length(std::uint8_t lead);

// Whether a byte may follow a lead byte (10xxxxxx).
constexpr bool is_utf8_continuation(std::uint8_t byte) {
  return (byte & 0xC0) == 0x80;
}

// The code point of one whole sequence, exactly as long as its lead byte announces; none when
// it is malformed: no lead, a byte that is no continuation, an overlong form, a surrogate, a
// value above U+10FFFF, or too few or too many bytes.
std::optional<char32_t> decode_utf8(std::string_view sequence);

// The character at `at` in `text` (at < text.size()), moving `at` past it; none for a
// malformed or cut-short one, with `at` moved past its first byte alone so that what follows
// is read afresh.
std::optional<char32_t> next_utf8(std::string_view text, std::size_t& at);

// Appends the UTF-8 form of a code point.
void append_utf8(std::string& out, char32_t c);

// `text` (from outside: a library's reason, a name) made fit to show as plain text on a
// terminal or in a title: a control character (C0, DEL or C1) is a space where it is white
// space (tab, line break, form feed) and U+FFFD otherwise, as is each byte that is no part of
// a well-formed character, so that none of it can act as a control.
std::string printable_text(std::string_view text);

}  // namespace pc
