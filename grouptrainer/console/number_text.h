#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace grouptrainer {

// The decimal integer at the start of a terminated text: spaces and tabs skipped, a minus sign
// taken (a plus sign is not), then digits up to the first other character; no digits give 0.
// Formed in 32 bits, of which the program keeps the low 16.
std::int16_t to_int(std::string_view text);

// The number of a typed line: blanks (space, tab, CR, LF) skipped, a minus sign taken, then
// digits in 16-bit arithmetic. No digit: no number.
std::optional<std::int16_t> scan_number(std::string_view line);

}  // namespace grouptrainer
