/*
 * Puts messages on standard error and text on standard output, and hands back the exit status
 * where a run ends on it.
 */
#include "run/tell.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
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

int print(const std::string& program, const std::string& text) {
  // Cleared so that an error left by earlier calls is not taken for this write's.
  errno = 0;
  const bool written =
      std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
  // Saved at once, as fclose may overwrite errno. If the write failed but left no errno, the
  // message uses the value after the close.
  const int saved = errno;
  // Some write errors show only at the close; stdout is gone after it, so print serves once.
  const bool closed = std::fclose(stdout) == 0;
  if (written && closed) return 0;
  tell(program, std::string("cannot write standard output: ") +
                    std::strerror(!written && saved != 0 ? saved : errno));
  return 2;
}

int cannot_write(const std::string& program, const std::vector<std::string>& failures) {
  for (const std::string& failure : failures) tell(program, failure);
  return 2;
}

std::string course_not_run_line(const std::string& why) {
  return "course not run, characters drawn at random: " + why;
}

std::string history_and_course_not_run_line(const std::string& why) {
  return "history not recorded, course not run (characters drawn at random): " + why;
}

}  // namespace run
