#include "run/tell.h"

#include <iostream>

namespace run {

void tell(const std::string& program, std::string_view line) {
  std::cerr << program << ": " << line << "\n";
}

int cannot_write(const std::string& program, const std::vector<std::string>& failures) {
  for (const std::string& failure : failures) tell(program, failure);
  return 2;
}

}  // namespace run
