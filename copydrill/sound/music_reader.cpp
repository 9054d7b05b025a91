/*
 * Turns a music string into command characters, numbers and dots, one request at a time. The
 * methods share the current text and position: next_command moves on and climbs out of finished
 * sub-strings, while the argument readers look ahead with peek and stay within the current string.
 * enter_sub_string stacks the current place and switches to a variable's text. Bad input leaves by
 * a throw, with a place code naming the check.
 */
#include "copydrill/sound/music_reader.h"

#include <cmath>

#include "copydrill/console/base/fatal_error.h"
#include "copydrill/sound/sound_error_places.h"

namespace copydrill {
namespace {

constexpr int kDigitsAllowed = 5;

bool is_skipped(std::uint8_t c) {
  return c == ' ' || c == ';';
}

// Shifts bytes from 61 hex up without testing for letters: n (6E) becomes N (4E), but 7B also
// becomes 5B.
std::uint8_t folded(std::uint8_t c) {
  return c >= 0x61 ? static_cast<std::uint8_t>(c - 0x20) : c;
}

bool is_digit(std::uint8_t c) {
  return c >= '0' && c <= '9';
}

[[noreturn]] void reject(ErrorKind kind, std::uint32_t place) {
  throw FatalError(kind, place);
}

// A real rounded to the nearest integer, halves away from zero, as a 16-bit value.
template <typename RealType>
std::uint16_t rounded_value(RealType value) {
  const RealType rounded = std::round(value);
  // The negated range test also refuses NaN, which fails both comparisons. It must precede the
  // cast, which is undefined for values out of range.
  if (!(rounded >= RealType(-32768) && rounded <= RealType(32767))) {
    reject(ErrorKind::overflow, sound_place::kArgumentOverflow);
  }
  // The signed step lets negatives wrap: -1 becomes 65535.
  return static_cast<std::uint16_t>(static_cast<std::int16_t>(rounded));
}

}  // namespace

MusicReader::MusicReader(std::string_view music, const VariableRegistry& variables)
    : variables_(variables), text_(music) {}

std::optional<std::uint8_t> MusicReader::next_command() {
  for (;;) {
    if (position_ >= text_.size()) {
      if (enclosing_.empty()) return std::nullopt;
      text_ = enclosing_.back().text;
      position_ = enclosing_.back().position;
      enclosing_.pop_back();
      // Goes round again because the enclosing string may be at its end as well.
      continue;
    }
    const auto c = static_cast<std::uint8_t>(text_[position_++]);
    if (!is_skipped(c)) return folded(c);
  }
}

// Does not climb out of a finished sub-string, so a number cannot run on into the enclosing one.
// Blanks are passed for good, which lets take() step over exactly the character shown.
std::optional<std::uint8_t> MusicReader::peek() {
  while (position_ < text_.size() && is_skipped(static_cast<std::uint8_t>(text_[position_]))) {
    ++position_;
  }
  if (position_ >= text_.size()) return std::nullopt;
  return folded(static_cast<std::uint8_t>(text_[position_]));
}

std::optional<MusicReader::Reference> MusicReader::take_reference() {
  if (text_.size() - position_ < 3) return std::nullopt;
  // Reads raw bytes: a handle byte equal to a blank or semicolon is data and must not be skipped.
  // The low byte comes first, so 01 02 is handle 0201 hex, or 513.
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text_[position_ + i]); };
  const Reference reference{byte(0), static_cast<std::uint16_t>(byte(1) | (byte(2) << 8))};
  position_ += 3;
  return reference;
}

std::uint16_t MusicReader::numeric_value(const Reference& reference) const {
  const auto type = static_cast<VariableType>(reference.type_code);
  // Checked before the lookup, so a code that is not numeric is a type mismatch even if its handle
  // is unknown.
  if (type != VariableType::integer && type != VariableType::single_real &&
      type != VariableType::double_real) {
    reject(ErrorKind::type_mismatch, sound_place::kArgumentTypeMismatch);
  }
  const auto target = variables_.find(reference.type_code, reference.handle);
  if (!target) reject(ErrorKind::illegal_function_call, sound_place::kUnknownVariable);
  if (const auto* integer = std::get_if<const std::int16_t*>(&*target)) {
    return static_cast<std::uint16_t>(**integer);
  }
  if (const auto* single = std::get_if<const Real*>(&*target)) return rounded_value(**single);
  return rounded_value(*std::get<const double*>(*target));
}

std::uint16_t MusicReader::read_unsigned_digits() {
  std::uint32_t value = 0;
  int digits = 0;
  for (auto c = peek(); c && is_digit(*c); c = peek()) {
    take();
    // Masking at each digit keeps the value modulo 65536: 99999 becomes 34463.
    value = (value * 10 + static_cast<std::uint32_t>(*c - '0')) & 0xFFFF;
    if (++digits == kDigitsAllowed) {
      // After the fifth digit the string must end.
      if (position_ < text_.size()) {
        reject(ErrorKind::illegal_function_call, sound_place::kCharacterAfterFifthDigit);
      }
      break;
    }
  }
  return static_cast<std::uint16_t>(value);
}

std::optional<std::uint16_t> MusicReader::read_argument() {
  auto c = peek();
  if (c == '=') {
    take();
    const auto reference = take_reference();
    if (!reference) reject(ErrorKind::illegal_function_call, sound_place::kShortReference);
    return numeric_value(*reference);
  }
  bool negative = false;
  for (; c == '+' || c == '-'; c = peek()) {
    take();
    if (c == '-') negative = !negative;
  }
  if (!c || !is_digit(*c)) return std::nullopt;  // signs with no digits give no number either
  const std::uint16_t value = read_unsigned_digits();
  // Negation wraps modulo 65536: -120 becomes 65416.
  return negative ? static_cast<std::uint16_t>(-value) : value;
}

std::optional<std::uint16_t> MusicReader::read_digits() {
  const auto c = peek();
  if (!c || !is_digit(*c)) return std::nullopt;
  return read_unsigned_digits();
}

int MusicReader::read_dots() {
  int dots = 0;
  while (peek() == '.') {
    take();
    ++dots;
  }
  return dots;
}

void MusicReader::enter_sub_string() {
  const auto reference = take_reference();
  if (!reference) reject(ErrorKind::illegal_function_call, sound_place::kShortSubStringReference);
  if (reference->type_code != static_cast<std::uint8_t>(VariableType::text)) {
    reject(ErrorKind::type_mismatch, sound_place::kSubStringTypeMismatch);
  }
  const auto target = variables_.find(reference->type_code, reference->handle);
  if (!target) reject(ErrorKind::illegal_function_call, sound_place::kUnknownVariable);
  // Tested before the push, so 64 enclosing strings are allowed and the next entry is refused.
  if (enclosing_.size() >= kMaxSubStringDepth) {
    reject(ErrorKind::illegal_function_call, sound_place::kSubStringsTooDeep);
  }
  // The position is already past the reference, so reading later resumes right behind it.
  enclosing_.push_back({text_, position_});
  text_ = *std::get<const Text*>(*target);
  position_ = 0;
}

}  // namespace copydrill
