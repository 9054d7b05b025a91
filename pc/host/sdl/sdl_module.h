#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include "pc/host/sdl/module_entries.h"

namespace pc::host {

// The window and the SDL sound, with SDL and everything it loads (the window system's, D-Bus's
// and the sound libraries), in a module of their own: a terminal run on PulseAudio never maps
// them. The package installs it in lib/morse-trainers/ under the programs' prefix; the build
// tree has it in the same place beside the programs' folders.
class SdlModule {
 public:
  // Where the module is for the running program.
  static std::filesystem::path location();
  // Loads it (again: the same one, see LoadedLibrary); throws std::runtime_error with the
  // loader's reason.
  SdlModule();

  std::unique_ptr<FrontEnd> open_window(Machine& machine, const WindowOptions& options) const {
    return entries_->open_window(machine, options);
  }
  std::unique_ptr<DeviceSink> open_sound(DeviceFeed& feed, const std::string& driver) const {
    return entries_->open_sound(feed, driver);
  }

 private:
  const ModuleEntries* entries_ = nullptr;
};

}  // namespace pc::host
