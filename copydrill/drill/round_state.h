#pragma once

#include "copydrill/console/base/text.h"

namespace copydrill {

// The record of the current round; it lives for the whole program (the tone player refers to
// `tempo` and `music` by handle) and is set up again at the start of every round.
struct RoundState {
  Real tempo = 0;  // of the music strings: 9 x words per minute, within 32 to 255
  Real character_count = 0;
  Real character_number = 0;  // of the character being drilled, from 1
  Real good_count = 0;
  Real bad_count = 0;
  Real poll_count = 0;       // passes of the answer loop since the round began
  Real reaction_factor = 0;  // poll_count / character_number; kept from round to round
  Real good_row = 0;         // where the next good answer is echoed
  Real good_column = 0;
  Real bad_row = 0;  // where the next wrong answer or skip is echoed
  Real bad_column = 0;
  int entry_index = 0;  // character table entry being drilled
  Text music;           // its music string, kept for repeats
};

}  // namespace copydrill
