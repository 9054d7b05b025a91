#pragma once

#include "copydrill/console/console.h"

namespace copydrill {

// The parts of a whole console, for tests that drive or read one of them directly.
struct ConsoleParts {
  static Screen& screen(Console& console) { return console.screen_; }
  static FunctionKeys& function_keys(Console& console) { return console.function_keys_; }
  static RandomGenerator& random(Console& console) { return console.random_; }
};

}  // namespace copydrill
