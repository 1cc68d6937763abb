// The windowing layer over the dynamic loader.
#include "platform/windowing/windowing.h"

#include <dlfcn.h>
#include <strings.h>

#include <atomic>
#include <cctype>
#include <map>
#include <mutex>
#include <string>

namespace {

std::mutex gRedirectMutex;
std::map<std::string, std::string>& Redirects() {
  static std::map<std::string, std::string> redirects;
  return redirects;
}
std::atomic<int32_t> gLoadedModules{0};

std::string Lowercase(const char* text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// "QXVECLIB.DLL" becomes "libqxveclib.so"; other names stay as they are.
std::string SharedObjectName(const char* fileName) {
  const std::string lower = Lowercase(fileName);
  const std::string suffix = ".dll";
  if (lower.size() > suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0 &&
      lower.find('/') == std::string::npos) {
    return "lib" + lower.substr(0, lower.size() - suffix.size()) + ".so";
  }
  return fileName;
}

std::string FolderOf(const void* address) {
  Dl_info info{};
  if (!address || dladdr(address, &info) == 0 || !info.dli_fname) return {};
  const std::string path = info.dli_fname;
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

HMODULE Open(const std::string& path) {
  void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module) ++gLoadedModules;
  return module;
}

}  // namespace

extern "C" {

// Not inlined: the return address must be the caller's, so that the module
// that asks is the one whose folder is searched first.
__attribute__((noinline)) HMODULE LoadLibraryA(const char* fileName) {
  const void* caller = __builtin_return_address(0);
  if (!fileName || !*fileName) return nullptr;
  {
    std::lock_guard<std::mutex> lock(gRedirectMutex);
    auto found = Redirects().find(Lowercase(fileName));
    if (found != Redirects().end()) return Open(found->second);
  }
  const std::string name = SharedObjectName(fileName);
  if (name.find('/') == std::string::npos) {
    // The asking module's folder, then the platform's own (where this layer
    // lives), then the loader's search path.
    const std::string asking = FolderOf(caller);
    const std::string platform = FolderOf(reinterpret_cast<const void*>(&LoadLibraryA));
    for (const std::string& folder : {asking, platform}) {
      if (folder.empty()) continue;
      if (HMODULE module = Open(folder + name)) return module;
    }
  }
  return Open(name);
}

FARPROC GetProcAddress(HMODULE module, const char* name) {
  if (!module || !name) return nullptr;
  return reinterpret_cast<FARPROC>(dlsym(module, name));
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) return 0;
  if (dlclose(module) != 0) return 0;
  --gLoadedModules;
  return 1;
}

BOOL SetRect(RECT* rect, LONG left, LONG top, LONG right, LONG bottom) {
  if (!rect) return 0;
  rect->left = left;
  rect->top = top;
  rect->right = right;
  rect->bottom = bottom;
  return 1;
}

void WindowingRedirectLibrary(const char* fileName, const char* path) {
  if (!fileName) return;
  std::lock_guard<std::mutex> lock(gRedirectMutex);
  if (path)
    Redirects()[Lowercase(fileName)] = path;
  else
    Redirects().erase(Lowercase(fileName));
}

int32_t WindowingLoadedModuleCount(void) { return gLoadedModules.load(); }

}  // extern "C"
