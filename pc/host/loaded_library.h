#pragma once

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace pc::host {

// A shared library loaded when a run first needs it, not at the program's start: what only
// some runs use costs the others neither its loading nor its pages. It stays loaded until the
// process ends (what it made, its threads and its leftovers may outlive this object), so
// loading it again is only a look-up.
class LoadedLibrary {
 public:
  // Loads `path` (a file, or a library's soname); throws std::runtime_error with the loader's
  // reason.
  explicit LoadedLibrary(const std::string& path)
      : handle_(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
    if (handle_ == nullptr) throw std::runtime_error(dlerror());
  }
  ~LoadedLibrary() { dlclose(handle_); }  // the count only: RTLD_NODELETE keeps it
  LoadedLibrary(const LoadedLibrary&) = delete;
  LoadedLibrary& operator=(const LoadedLibrary&) = delete;

  // The library's function `name`, of the type `Function` (a pointer to the function as its
  // header declares it); throws std::runtime_error where it has none.
  template <typename Function>
  Function function(const char* name) const {
    void* found = dlsym(handle_, name);
    if (found == nullptr) throw std::runtime_error(dlerror());
    return reinterpret_cast<Function>(found);
  }

 private:
  void* handle_;
};

}  // namespace pc::host
