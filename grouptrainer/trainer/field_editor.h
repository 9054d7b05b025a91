#pragma once

#include <cstddef>
#include <string>

#include "grouptrainer/console/console.h"

namespace grouptrainer {

// The reply buffer of a row-24 prompt holds this many characters (and its terminator).
inline constexpr std::size_t kReplyCapacity = 9;

// Reads a reply at the cursor until Enter: every other code, control codes included, is stored
// and echoed with `put_char`; Backspace erases the last one and never leaves the field. Keys
// beyond kReplyCapacity and keys without a character code are neither stored nor shown.
// Leaves the cursor at the start of the field.
std::string read_field(Console& console);

}  // namespace grouptrainer
