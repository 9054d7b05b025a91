#pragma once

#include <optional>

#include "senddrill/console/console.h"
#include "senddrill/drill/send_settings.h"

namespace senddrill {

// The start-up screen: the banner, then the speed, the tone, the key and what to send, each
// asked with its default in brackets (Enter takes it). Escape ends the program: nullopt.
std::optional<SendSettings> ask_settings(Console& console, const SendSettings& defaults);

}  // namespace senddrill
