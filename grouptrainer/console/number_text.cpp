#include "grouptrainer/console/number_text.h"

namespace grouptrainer {
namespace {

// Beyond this many the digits can only make a number out of range.
constexpr std::int32_t kPastRange = 32769;

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A text ends at its terminator as well as at its end.
std::string_view up_to_terminator(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// The sign and digits from `i` on; Kind::none when no digit follows the sign.
TypedNumber signed_digits(std::string_view text, std::size_t i) {
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  if (i >= text.size() || !is_digit(text[i])) return {};
  std::int32_t magnitude = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    if (magnitude < kPastRange) magnitude = magnitude * 10 + (text[i] - '0');
  }
  const std::int32_t value = negative ? -magnitude : magnitude;
  if (value < INT16_MIN || value > INT16_MAX) return {TypedNumber::Kind::out_of_range, 0};
  return {TypedNumber::Kind::number, static_cast<std::int16_t>(value)};
}

}  // namespace

std::optional<std::int16_t> to_int(std::string_view text) {
  text = up_to_terminator(text);
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const TypedNumber number = signed_digits(text, i);
  switch (number.kind) {
    case TypedNumber::Kind::none:
      return 0;
    case TypedNumber::Kind::number:
      return number.value;
    case TypedNumber::Kind::out_of_range:
      break;
  }
  return std::nullopt;
}

TypedNumber scan_number(std::string_view line) {
  line = up_to_terminator(line);
  std::size_t i = 0;
  while (i < line.size() &&
         (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) {
    ++i;
  }
  return signed_digits(line, i);
}

}  // namespace grouptrainer
