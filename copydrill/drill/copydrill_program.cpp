/*
 * Builds the drill's parts, requests the record when there is a course, then runs the flow inside
 * the console.
 */
#include "copydrill/drill/copydrill_program.h"

#include "copydrill/drill/drill_parts.h"
#include "copydrill/drill/program_flow.h"

namespace copydrill {

int CopyDrillProgram::run() {
  DrillParts drill(machine_, log_, course_);
  if (drill.course) drill.course->request();
  return drill.console.run_program([&drill] { run_copydrill(drill); });
}

}  // namespace copydrill
