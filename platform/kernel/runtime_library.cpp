/*
 * Tries a library's candidate file names until one yields every wanted function, with
 * std::call_once running the search and the resulting flag answering later calls, failed searches
 * included.
 */
#include "platform/kernel/runtime_library.h"

#include <dlfcn.h>

namespace kernel {
namespace {

void Open(RuntimeLibrary* library) {
  for (const char* const* name = library->fileNames; *name != nullptr; ++name) {
    // RTLD_LOCAL: the library's names stay out of the process's scope.
    void* handle = dlopen(*name, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) continue;
    bool complete = true;
    for (size_t i = 0; i < library->functionCount && complete; ++i) {
      *library->functions[i].address = dlsym(handle, library->functions[i].name);
      complete = *library->functions[i].address != nullptr;
    }
    if (complete) {
      library->loaded = true;
      return;
    }
    // Some addresses may already point into this file, so all are cleared before dlclose can unmap
    // it.
    for (size_t i = 0; i < library->functionCount; ++i) *library->functions[i].address = nullptr;
    dlclose(handle);
  }
}

}  // namespace

bool LoadRuntimeLibrary(RuntimeLibrary* library) {
  std::call_once(library->once, Open, library);
  return library->loaded;
}

}  // namespace kernel
