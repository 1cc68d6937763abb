// A plug-in as filters were before fltLastMessage: fltInfo, fltLoad and
// fltSave alone, each passed to the build's own plug-in. A host must tell
// its failures by their codes' words.
#include <dlfcn.h>

#include "abi/pict_filter.h"

namespace {

void* Entry(const char* name) {
  static void* const filter = dlopen(PICT_REAL_FILTER, RTLD_NOW | RTLD_LOCAL);
  return filter ? dlsym(filter, name) : nullptr;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int32_t fltInfo(InfoRequest* request) {
  static const auto info = reinterpret_cast<FltInfoFunction>(Entry("fltInfo"));
  return info ? info(request) : ERROR_FILE_OPEN;
}

extern "C" __attribute__((visibility("default"))) int32_t fltLoad(LoadRequest* request) {
  static const auto load = reinterpret_cast<FltLoadFunction>(Entry("fltLoad"));
  return load ? load(request) : ERROR_FILE_OPEN;
}

extern "C" __attribute__((visibility("default"))) int32_t fltSave(SaveRequest* request) {
  static const auto save = reinterpret_cast<FltSaveFunction>(Entry("fltSave"));
  return save ? save(request) : ERROR_FILE_OPEN;
}
