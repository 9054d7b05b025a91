#include "grouptrainer/console/number_text.h"

namespace grouptrainer {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// A text ends at its terminator as well as at its end.
std::string_view up_to_terminator(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

}  // namespace

std::int16_t to_int(std::string_view text) {
  text = up_to_terminator(text);
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  const bool negative = i < text.size() && text[i] == '-';
  if (negative) ++i;
  // Unsigned, so that a long run of digits wraps instead of overflowing.
  std::uint32_t value = 0;
  for (; i < text.size() && is_digit(text[i]); ++i) {
    value = value * 10u + static_cast<std::uint32_t>(text[i] - '0');
  }
  if (negative) value = 0u - value;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(value & 0xFFFFu));
}

std::optional<std::int16_t> scan_number(std::string_view line) {
  line = up_to_terminator(line);
  std::size_t i = 0;
  while (i < line.size() &&
         (line[i] == ' ' || line[i] == '\t' || line[i] == '\r' || line[i] == '\n')) {
    ++i;
  }
  const bool negative = i < line.size() && line[i] == '-';
  if (negative) ++i;
  if (i >= line.size() || !is_digit(line[i])) return std::nullopt;
  std::uint16_t value = 0;
  for (; i < line.size() && is_digit(line[i]); ++i) {
    value = static_cast<std::uint16_t>(value * 10u + static_cast<unsigned>(line[i] - '0'));
  }
  if (negative) value = static_cast<std::uint16_t>(0u - value);
  return static_cast<std::int16_t>(value);
}

}  // namespace grouptrainer
