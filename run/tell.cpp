#include "run/tell.h"

#include <iostream>

namespace run {

void tell(const std::string& program, std::string_view line) {
  std::cerr << program << ": " << line << "\n";
}

int refuse_command_line(const std::string& program, std::string_view line) {
  tell(program, line);
  std::cerr << "Try '" << program << " --help'.\n";
  return 2;
}

int cannot_write(const std::string& program, const std::vector<std::string>& failures) {
  for (const std::string& failure : failures) tell(program, failure);
  return 2;
}

}  // namespace run
