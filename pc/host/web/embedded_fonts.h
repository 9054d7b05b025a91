#pragma once

#include <string>
#include <variant>

#include "pc/host/console_font_plan.h"

namespace pc::host::web {

// The console fonts of the plan, embedded in the build (a page cannot read the font
// directory).
std::variant<ConsoleFonts, std::string> embedded_console_fonts();

}  // namespace pc::host::web
