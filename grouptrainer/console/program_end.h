#pragma once

#include <stdexcept>

namespace grouptrainer {

// Thrown where the program ends before Alt-X (the break handling of console input and output).
// The program's frame catches it and returns the exit status.
class ProgramEnd : public std::runtime_error {
 public:
  explicit ProgramEnd(const char* why, int exit_status = 1)
      : std::runtime_error(why), exit_status_(exit_status) {}
  int exit_status() const { return exit_status_; }

 private:
  int exit_status_;
};

}  // namespace grouptrainer
