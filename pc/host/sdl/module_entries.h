#pragma once

#include <memory>
#include <string>

#include "pc/front_end.h"
#include "pc/host/sound/device_sink.h"
#include "pc/host/window/window_session.h"
#include "pc/machine.h"

namespace pc::host {

// What the SDL module gives the programs that load it: the window and the SDL sound sink.
struct ModuleEntries {
  std::unique_ptr<FrontEnd> (*open_window)(Machine& machine, const WindowOptions& options);
  // Throws std::runtime_error where SDL opens no device on `driver` (empty: SDL's choice).
  std::unique_ptr<DeviceSink> (*open_sound)(DeviceFeed& feed, const std::string& driver);
};

}  // namespace pc::host

// The module's one exported symbol.
extern "C" const pc::host::ModuleEntries* morse_trainers_sdl_entries();
