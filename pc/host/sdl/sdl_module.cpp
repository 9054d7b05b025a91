#include "pc/host/sdl/sdl_module.h"

#include <dlfcn.h>

#include <system_error>

namespace pc::host {

std::filesystem::path SdlModule::location() {
  std::error_code error;
  std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) program = "/usr/bin/program";
  return program.parent_path().parent_path() / "lib" / "morse-trainers" / "morse-trainers-sdl.so";
}

SdlModule::SdlModule() {
  const std::string path = location().string();
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) throw std::runtime_error(dlerror());
  void* entries = dlsym(module, "morse_trainers_sdl_entries");
  if (entries == nullptr) throw std::runtime_error(dlerror());
  using Entry = const ModuleEntries* (*)();
  entries_ = reinterpret_cast<Entry>(entries)();
}

}  // namespace pc::host
