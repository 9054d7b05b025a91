#pragma once

#include <optional>
#include <string_view>

#include "pc/keystroke.h"

namespace pc::host {

// What a complete escape sequence from a terminal's keyboard is on the PC, or nothing when it
// is no key the PC has. `sequence` is everything after the Esc: "[A", "OP", "[1;5D", "[[A",
// "[15~", "[7^" ...
std::optional<Keystroke> key_for_sequence(std::string_view sequence);

}  // namespace pc::host
