#pragma once

#include "copydrill/console/base/fatal_place.h"
#include "copydrill/console/base/text.h"

namespace copydrill {

inline constexpr std::size_t kLongestText = 32767;

// The number of bytes in a text.
Real text_length(const Text& text);

// The last n characters (the whole text when it is shorter); n below 0: "Illegal function call".
Text right_part(const Text& text, Real n, const Where& where = Where::current());

// `count` characters from position `start` (from 1). A start below 1 or a count below 0 is
// "Illegal function call"; a start beyond the end gives the empty text; the count is cut at
// the end of the text.
Text middle_part(const Text& text, Real start, Real count, const Where& where = Where::current());

// The two texts one after the other; longer than 32767 characters: "Illegal function call".
Text join_texts(const Text& first, const Text& second, const Where& where = Where::current());

// Same length and same bytes.
bool texts_equal(const Text& first, const Text& second);

// The one-character text of a code 0 to 255; other codes: "Illegal function call".
Text character_of(Real code, const Where& where = Where::current());

// The number written at the start of the text, after blanks; 0 when there is none. A number
// too large for a real is the fatal error "Overflow" (rather than a value that is not one).
Real value_of_text(const Text& text, const Where& where = Where::current());

}  // namespace copydrill
