/*
 * Checks the UTF-8 functions with tables of edge cases and one loop over the whole code space.
 * Each table row holds an input and its expected result, and a loop below the table runs them all,
 * so a failing row does not hide the later ones. The round trip tests encoder and decoder against
 * each other, while the tables pin them to literal bytes.
 */
#include "pc/utf8.h"

#include <gtest/gtest.h>

namespace pc {
namespace {

constexpr std::optional<char32_t> kNone = std::nullopt;

// Each text read by next_utf8 from its start: the character (or none) and how far it moved.
TEST(Utf8, NextCharacter) {
  // The well-formed rows include the smallest and largest code point of each length and the
  // neighbours of the surrogates. Among the malformed ones, E0h 9Fh BFh would be 7FFh, which fits
  // two bytes. The nul row gives its length because a view made from the bare literal would end at
  // the nul and be empty.
  const struct {
    const char* what;
    std::string_view text;
    std::optional<char32_t> want;
    std::size_t moved;
  } cases[] = {
      {"ascii", "A", U'A', 1},
      {"nul", std::string_view("\0", 1), U'\0', 1},
      {"delete", "\x7F", U'\x7F', 1},
      {"two bytes, smallest", "\xC2\x80", U'\x80', 2},
      {"two bytes", "\xC3\xA9", U'é', 2},
      {"two bytes, largest", "\xDF\xBF", U'\u07FF', 2},
      {"three bytes, smallest", "\xE0\xA0\x80", U'\u0800', 3},
      {"three bytes", "\xE2\x96\x91", U'░', 3},
      {"three bytes, before the surrogates", "\xED\x9F\xBF", U'\uD7FF', 3},
      {"three bytes, after the surrogates", "\xEE\x80\x80", U'\uE000', 3},
      {"three bytes, largest", "\xEF\xBF\xBF", U'\uFFFF', 3},
      {"four bytes, smallest", "\xF0\x90\x80\x80", U'\U00010000', 4},
      {"four bytes", "\xF0\x9F\x8E\xB5", U'\U0001F3B5', 4},
      {"four bytes, largest", "\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4},
      {"only the first character", "ab", U'a', 1},
      {"overlong two bytes (C0)", "\xC0\x80", kNone, 1},
      {"overlong two bytes (C1)", "\xC1\xBF", kNone, 1},
      {"overlong three bytes", "\xE0\x9F\xBF", kNone, 1},
      {"overlong three bytes of ascii", "\xE0\x81\x81", kNone, 1},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", kNone, 1},
      {"first surrogate", "\xED\xA0\x80", kNone, 1},
      {"last surrogate", "\xED\xBF\xBF", kNone, 1},
      {"above U+10FFFF from F4", "\xF4\x90\x80\x80", kNone, 1},
      {"above U+10FFFF from F5", "\xF5\x80\x80\x80", kNone, 1},
      {"five-byte lead", "\xF8\x88\x80\x80\x80", kNone, 1},
      {"FF", "\xFF", kNone, 1},
      {"stray continuation", "\x80", kNone, 1},
      {"stray last continuation", "\xBF", kNone, 1},
      {"truncated two bytes", "\xC3", kNone, 1},
      {"truncated three bytes", "\xE2\x96", kNone, 1},
      {"truncated four bytes", "\xF0\x9F\x8E", kNone, 1},
      {"cut by ascii", "\xE2\x96z", kNone, 1},
      {"cut by a lead", "\xC3\xC3\xA9", kNone, 1},
  };
  for (const auto& c : cases) {
    std::size_t at = 0;
    // Must run before the check of `at`, which this call moves.
    EXPECT_EQ(next_utf8(c.text, at), c.want) << c.what;
    EXPECT_EQ(at, c.moved) << c.what;
  }
}

// decode_utf8 takes a sequence exactly as long as its lead announces.
TEST(Utf8, DecodeWholeSequence) {
  // "\xC3z" has the right length but no continuation byte; "ab" is one byte too long for its lead.
  const struct {
    std::string_view sequence;
    std::optional<char32_t> want;
  } cases[] = {
      {"\xC3\xA9", U'é'},   {"", kNone},      {"\xC3", kNone},
      {"\xC3\xA9z", kNone}, {"\xC3z", kNone}, {"ab", kNone},
  };
  for (const auto& c : cases) {
    // PrintToString escapes the bytes, so that malformed input stays readable in the message.
    EXPECT_EQ(decode_utf8(c.sequence), c.want) << testing::PrintToString(c.sequence);
  }
}

// The rows sit on both sides of each change of length, such as C1h and C2h or F4h and F5h.
TEST(Utf8, LengthFromLeadByte) {
  const struct {
    std::uint8_t lead;
    std::size_t want;
  } cases[] = {
      {0x00, 1}, {0x7F, 1}, {0x80, 0}, {0xBF, 0}, {0xC0, 0}, {0xC1, 0}, {0xC2, 2},
      {0xDF, 2}, {0xE0, 3}, {0xEF, 3}, {0xF0, 4}, {0xF4, 4}, {0xF5, 0}, {0xFF, 0},
  };
  // As an int the lead is printed as a number, not as a character.
  for (const auto& c : cases) EXPECT_EQ(utf8_length(c.lead), c.want) << int{c.lead};
}

// Every code point but the surrogates survives the way out and back.
TEST(Utf8, EveryCodePointRoundTrips) {
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    // Jumps over the surrogates, D800h to DFFFh, which decode_utf8 refuses; 1,112,064 code points
    // remain.
    if (c == 0xD800) c = 0xE000;
    std::string text;
    append_utf8(text, c);
    const auto code = static_cast<std::uint32_t>(c);
    // ASSERT ends the test at the first mismatch, where EXPECT could print a message for every
    // code point.
    ASSERT_EQ(text.size(), utf8_length(static_cast<std::uint8_t>(text[0]))) << std::hex << code;
    ASSERT_EQ(decode_utf8(text), c) << std::hex << code;
  }
}

// Text from outside, made plain: printable characters kept, white space a space, every other
// control and every malformed byte U+FFFD.
TEST(Utf8, PrintableTextHasNoControlLeft) {
  // In the Esc ] row only Esc and BEL are replaced: the rest stays as harmless text. White space
  // is not merged, so three breaks in a row give three spaces, and a sequence cut after two bytes
  // gives two replacements. The C1 literals are split because a hex escape would otherwise take in
  // the digits of "31m".
  const struct {
    std::string_view text;
    std::string_view printable;
  } cases[] = {
      {"Connection refused", "Connection refused"},
      {"caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB5", "caf\xC3\xA9 \xE2\x80\x94 \xF0\x9F\x8E\xB5"},
      {"a\tb\nc\r\v\fd", "a b c   d"},
      {"\x1B]0;owned\x07", "\xEF\xBF\xBD]0;owned\xEF\xBF\xBD"},
      {"\x1B\\ \x7F \x01", "\xEF\xBF\xBD\\ \xEF\xBF\xBD \xEF\xBF\xBD"},
      {"C1 \xC2\x9B"
       "31m \xC2\x9C",
       "C1 \xEF\xBF\xBD"
       "31m \xEF\xBF\xBD"},                                                  // CSI and ST
      {"raw \x9B \x9C \xFF", "raw \xEF\xBF\xBD \xEF\xBF\xBD \xEF\xBF\xBD"},  // no UTF-8
      {"cut \xE2\x80", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
      {"overlong \xC0\x9B", "overlong \xEF\xBF\xBD\xEF\xBF\xBD"},
      {std::string_view("nul \0!", 6), "nul \xEF\xBF\xBD!"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(printable_text(c.text), c.printable) << testing::PrintToString(std::string(c.text));
  }
}

}  // namespace
}  // namespace pc
