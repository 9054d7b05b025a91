/*
 * Starts the trainer through run::launch, with one option of its own that picks the timing style.
 * The option's callback and the program's callback share the local `timing` by reference: the
 * first writes it, the second reads it when it builds the GroupTrainerProgram.
 */
#include <stdexcept>
#include "grouptrainer/trainer/group_trainer_program.h"

#include "run/launcher.h"

int main(int argc, char** argv) {
  grouptrainer::TimingStyle timing = grouptrainer::TimingStyle::design;
  const run::ProgramOption timing_option{
      "--timing", "T", "design|standard",
      "design: the program's own timing (default); standard: the\n"
      "standard timing, the unit of PARIS, standard Farnsworth\n"
      "spacing and the pitch asked",
      [&timing](const std::string& value) {
        if (value == "design") {
          timing = grouptrainer::TimingStyle::design;
        } else if (value == "standard") {
          timing = grouptrainer::TimingStyle::standard;
        } else {
          // Any other value throws before `timing` is touched; the match is exact, capitals
          // included.
          throw std::invalid_argument("--timing takes design or standard, not '" + value + "'");
        }
      }};
  return run::launch(
      "grouptrainer", "Morse group trainer", argc, argv,
      [&timing](pc::Machine& machine, history::Recorder& recorder, history::CourseSource&) {
        grouptrainer::GroupTrainerProgram program(machine, timing, history::TrainerLog(recorder));
        return program.run();
      },
      {timing_option});
}
