/*
 * Finds the module relative to the running executable, loads it and keeps the function table its
 * entry point returns.
 */
#include "pc/host/sdl/sdl_module.h"

#include <system_error>

#include "pc/host/loaded_library.h"

namespace pc::host {

std::filesystem::path SdlModule::location() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) program = "/usr/bin/program";
  // Drops the file name, then its folder: /usr/bin/program gives
  // /usr/lib/morse-trainers/morse-trainers-sdl.so.
  return program.parent_path().parent_path() / "lib" / "morse-trainers" / "morse-trainers-sdl.so";
}

SdlModule::SdlModule() {
  // This local closes its handle on return; entries_ stays valid because RTLD_NODELETE keeps the
  // library mapped.
  const LoadedLibrary module(location().string());
  entries_ = module.function<decltype(&morse_trainers_sdl_entries)>("morse_trainers_sdl_entries")();
}

}  // namespace pc::host
