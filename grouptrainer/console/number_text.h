#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace grouptrainer {

// A decimal number as typed: none, one within the 16 bits of the program's integers, or one
// outside -32768..32767, which the program refuses rather than keep its low 16 bits.
struct TypedNumber {
  enum class Kind { none, number, out_of_range };
  Kind kind = Kind::none;
  std::int16_t value = 0;  // for Kind::number

  friend bool operator==(const TypedNumber&, const TypedNumber&) = default;
};

// The decimal integer at the start of a terminated text: spaces and tabs skipped, a minus sign
// taken (a plus sign is not), then digits up to the first other character; no digits give 0.
// None when the number lies outside -32768..32767.
std::optional<std::int16_t> to_int(std::string_view text);

// The number of a typed line: blanks (space, tab, CR, LF) skipped, a minus sign taken, then
// digits. No digit: Kind::none.
TypedNumber scan_number(std::string_view line);

}  // namespace grouptrainer
