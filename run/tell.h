#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace run {

// One line to the user on standard error, after the program's name.
void tell(const std::string& program, std::string_view line);

// Refuses a bad command line: the line that says why, then where the options are told (as
// `Try 'copydrill --help'.`), so that the reason stays on screen. The exit status (2).
int refuse_command_line(const std::string& program, std::string_view line);

// Text for standard output (--help, --version, --report), every byte and the close checked: 0,
// or 2 once it has told why it could not.
int print(const std::string& program, const std::string& text);

// The line for a course asked for that could not be run, for the reason given; and for a history
// that could not be opened, which stops both.
std::string course_not_run_line(const std::string& why);
std::string history_and_course_not_run_line(const std::string& why);

// Tells every failure of a run's outputs; the exit status of such a run (2).
int cannot_write(const std::string& program, const std::vector<std::string>& failures);

}  // namespace run
