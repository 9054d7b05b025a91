#pragma once

#include <cstdint>
#include <source_location>
#include <string>

#include "copydrill/console/base/fatal_error.h"

namespace copydrill {

// The call site of a service, taken as a default argument so that a fatal error names the step
// of the program that failed, not the service.
using Where = std::source_location;

// The place shown after " at address ": the high 16 bits are a hash (FNV-1a, folded) of the
// calling source file's name without its directories, so every build tree agrees; the low 16
// bits are the line of the call. Stable for a given source, and different for every call site
// that a program is likely to have.
std::uint32_t place_of(const Where& where);

// "XXXX:XXXX", upper-case hexadecimal.
std::string place_text(std::uint32_t place);

// Ends the program with a fatal error at the caller's place.
[[noreturn]] void fail(ErrorKind kind, const Where& where);

}  // namespace copydrill
