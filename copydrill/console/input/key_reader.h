#pragma once

#include "copydrill/console/base/break_flag.h"
#include "copydrill/console/base/text.h"
#include "copydrill/console/screen/function_keys.h"
#include "pc/machine.h"

namespace copydrill {

// The program's view of the keyboard: a key as a text of one character (its code) or two (0,
// then the scan code), the break flag as the character 3, and function-key texts.
class KeyReader {
 public:
  KeyReader(pc::Machine& machine, BreakFlag& break_flag, FunctionKeys& function_keys);

  // Never waits: the empty text when no key is waiting.
  Text read_key_nowait();
  // Sleeps on the machine until a key comes or the break flag is set, and returns it as
  // read_key_nowait would.
  Text wait_for_key();

 private:
  pc::Machine& machine_;
  BreakFlag& break_flag_;
  FunctionKeys& function_keys_;
};

}  // namespace copydrill
