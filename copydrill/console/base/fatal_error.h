#pragma once

#include <cstdint>
#include <stdexcept>

namespace copydrill {

// The error texts a service can end the program with.
enum class ErrorKind { illegal_function_call, overflow, type_mismatch, out_of_data };

const char* error_text(ErrorKind kind);

// Thrown by a service that meets a fatal error. The program's frame catches it, shows the
// error text, " at address " and `place` as "XXXX:XXXX", and ends without restoring the display.
// `place` identifies the failing step of the program: a stable number per call site.
class FatalError : public std::runtime_error {
 public:
  FatalError(ErrorKind kind, std::uint32_t place)
      : std::runtime_error(error_text(kind)), kind_(kind), place_(place) {}
  ErrorKind kind() const { return kind_; }
  std::uint32_t place() const { return place_; }

 private:
  ErrorKind kind_;
  std::uint32_t place_;
};

// Thrown where the program ends with the break message ("*Break*"): Ctrl-C in the line editor,
// or the break flag found set by the tone player.
class BreakRequested : public std::runtime_error {
 public:
  BreakRequested() : std::runtime_error("*Break*") {}
};

inline const char* error_text(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::illegal_function_call:
      return "Illegal function call";
    case ErrorKind::overflow:
      return "Overflow";
    case ErrorKind::type_mismatch:
      return "Type mismatch";
    case ErrorKind::out_of_data:
      return "Out of DATA";
  }
  return "Illegal function call";
}

}  // namespace copydrill
