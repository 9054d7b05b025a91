// The SDL module itself: built as a shared object of its own, never linked into the programs.
#include "pc/host/sdl/module_entries.h"

#include "pc/host/sound/sdl_sink.h"

namespace pc::host {
namespace {

std::unique_ptr<FrontEnd> open_window(Machine& machine, const WindowOptions& options) {
  return std::make_unique<WindowSession>(machine, options);
}

std::unique_ptr<DeviceSink> open_sound(DeviceFeed& feed, const std::string& driver) {
  return std::make_unique<SdlSink>(feed, driver);
}

constexpr ModuleEntries kEntries{&open_window, &open_sound};

}  // namespace
}  // namespace pc::host

extern "C" __attribute__((visibility("default"))) const pc::host::ModuleEntries*
morse_trainers_sdl_entries() {
  return &pc::host::kEntries;
}
