#pragma once

// The machine by name only, for the programs' top levels that hand it on to their consoles.
namespace pc {
class Machine;
}  // namespace pc
