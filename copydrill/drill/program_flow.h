#pragma once

#include "copydrill/drill/drill_parts.h"

namespace copydrill {

// The tempo of a round for the words per minute typed: 9 x speed within 32 to 255. A fraction
// stays; a product beyond the range of a real counts as too large.
Real tempo_for_speed(Real speed);

// One round, from its set-up to the answer at "GO ANOTHER ROUND?": true for another round.
// The first round asks its questions under the title's credit line.
bool run_round(DrillParts& drill);

// The program between its start and its end: title, credit, rounds; ends with end_program.
void run_copydrill(DrillParts& drill);

}  // namespace copydrill
