/*
 * Provides the text operations whose positions, counts and codes arrive as reals. Each such
 * argument is rounded by to_integer first, which raises "Overflow" outside 16 bits, and only then
 * checked against the operation's own range. The caller's place is passed along, so an error names
 * the call and not this code.
 */
#include "copydrill/console/numbers/text_operations.h"

#include "copydrill/console/numbers/number_reading.h"
#include "copydrill/console/numbers/real_conversion.h"

namespace copydrill {

Real text_length(const Text& text) {
  return static_cast<Real>(text.size());
}

Text right_part(const Text& text, Real n, const Where& where) {
  const int count = to_integer(n, where);
  if (count < 0) fail(ErrorKind::illegal_function_call, where);
  const auto wanted = static_cast<std::size_t>(count);
  // Must come before the subtraction, which is unsigned and would wrap for a count above the
  // length.
  if (wanted >= text.size()) return text;
  return text.substr(text.size() - wanted);
}

Text middle_part(const Text& text, Real start, Real count, const Where& where) {
  const int first = to_integer(start, where);
  const int length = to_integer(count, where);
  if (first < 1 || length < 0) fail(ErrorKind::illegal_function_call, where);
  const auto from = static_cast<std::size_t>(first - 1);
  // substr throws for a start beyond the end, so that case ends here; a length that runs past the
  // end is cut by substr itself.
  if (from >= text.size()) return {};
  return text.substr(from, static_cast<std::size_t>(length));
}

Text join_texts(const Text& first, const Text& second, const Where& where) {
  if (first.size() + second.size() > kLongestText) fail(ErrorKind::illegal_function_call, where);
  return first + second;
}

bool texts_equal(const Text& first, const Text& second) {
  return first == second;
}

Text character_of(Real code, const Where& where) {
  const int value = to_integer(code, where);
  if (value < 0 || value > 255) fail(ErrorKind::illegal_function_call, where);
  return Text(1, static_cast<char>(static_cast<unsigned char>(value)));
}

Real value_of_text(const Text& text, const Where& where) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  // The stopping point is ignored, so trailing characters do no harm: "5-25" gives 5.
  const NumberReading reading = read_number(text, start);
  if (reading.overflow) fail(ErrorKind::overflow, where);
  return reading.value;
}

}  // namespace copydrill
