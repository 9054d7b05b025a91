/*
 * Builds the console's parts around one machine and turns its clock into text.
 */
#include "copydrill/console/console.h"

#include "copydrill/console/program/clock_text.h"

namespace copydrill {

// Members are built in the order the class declares them, so function_keys_ exists before keys_
// and frame_ receive it.
Console::Console(pc::Machine& machine, ToneOutput& tone, BreakFlag& break_flag,
                 std::vector<Text> data_records)
    : machine_(machine),
      screen_(machine.video(), tone),
      keys_(machine, break_flag, function_keys_),
      editor_(screen_, keys_, tone),
      numeric_input_(screen_, editor_),
      data_(std::move(data_records)),
      frame_(machine, screen_, tone, break_flag, function_keys_) {}

Text Console::time_of_day_text() const {
  return copydrill::time_of_day_text(machine_.time_of_day());
}

}  // namespace copydrill
