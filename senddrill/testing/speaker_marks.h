#pragma once

#include <string>
#include <vector>

#include "senddrill/keying/fist_decoder.h"

namespace senddrill {

// The speaker on and off as a run's port writes give it (the JSON lines of --events): a mark
// from each write that sets both of port 61h's speaker bits to the next that clears them; one
// still sounding at the end is left out.
std::vector<Mark> speaker_marks(const std::string& events);

}  // namespace senddrill
