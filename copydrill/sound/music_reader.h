#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "copydrill/sound/variable_registry.h"

namespace copydrill {

// Reads a music string by its reading rules: blanks and ";" skipped anywhere, letters folded to
// upper case, numbers with signs and the five-digit rule, "=" references to variables, and
// sub-strings entered through "X" on a stack of string positions. Rejections throw FatalError.
// The texts read must not change while the reader runs.
class MusicReader {
 public:
  // Sub-strings nested deeper than this are refused: a string that calls itself would never end.
  static constexpr std::size_t kMaxSubStringDepth = 64;

  MusicReader(std::string_view music, const VariableRegistry& variables);

  // The next command character (folded); at the end of a sub-string reading goes on in the
  // enclosing string. Nothing at the end of the outermost string.
  std::optional<std::uint8_t> next_command();

  // The next character of the current string (folded, blanks skipped), left in place; nothing at
  // the end of the current string.
  std::optional<std::uint8_t> peek();
  // Takes the character peek() showed.
  void take() { ++position_; }

  // A numeric argument: an "=" reference or signed digits, modulo 65536. Nothing when absent.
  std::optional<std::uint16_t> read_argument();
  // Digits only (a length after a note letter). Nothing when no digit follows.
  std::optional<std::uint16_t> read_digits();
  // The number of "." that follow.
  int read_dots();

  // "X": reads the text reference that follows and makes its text the current string.
  void enter_sub_string();

 private:
  struct Frame {
    std::string_view text;
    std::size_t position;
  };
  struct Reference {
    std::uint8_t type_code;
    std::uint16_t handle;
  };

  // Three raw bytes from the current string, or nothing when fewer are left.
  std::optional<Reference> take_reference();
  std::uint16_t numeric_value(const Reference& reference) const;
  std::uint16_t read_unsigned_digits();

  const VariableRegistry& variables_;
  std::string_view text_;
  std::size_t position_ = 0;
  std::vector<Frame> enclosing_;  // empty: the end marker
};

}  // namespace copydrill
