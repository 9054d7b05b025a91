/*
 * Sets up the command line and starts the drill: the option handlers only set flags, and the
 * callback given to run::launch turns them into a CourseChoice, builds the program and returns its
 * exit status.
 */
#include <string>

#include "copydrill/drill/copydrill_program.h"
#include "run/launcher.h"

int main(int argc, char** argv) {
  bool course = false;
  bool reset = false;
  const std::vector<run::ProgramOption> options = {
      {"--course", "", "",
       "draw the characters by the course kept in the history: a\n"
       "few at first, the next one at 90 % right first time over\n"
       "the last 50, the ones due and the weak ones more often",
       [&course](const std::string&) { course = true; }, true},
      {"--course-reset", "", "",
       "begin the course again from its first two characters\n"
       "(the answers so far stay in the history), and run it",
       [&course, &reset](const std::string&) { course = reset = true; }, true},
  };
  // The callback holds the flags by reference and reads them when it is called, so the option
  // handlers must have run by then.
  return run::launch(
      "copydrill", "Morse copying drill", argc, argv,
      [&course, &reset](pc::Machine& machine, history::Recorder& recorder,
                        history::CourseSource& course_source) {
        // The reset flag counts only along with a source, which is why --course-reset sets both
        // flags.
        copydrill::CopyDrillProgram program(
            machine, history::DrillLog(recorder),
            course ? copydrill::CourseChoice{&course_source, reset} : copydrill::CourseChoice{});
        return program.run();
      },
      options);
}
