// The host API: a filter plug-in opened by path with its three entry points.
#include "platform/kernel/kernel_host.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace {

void SetError(char* error, int32_t errorSize, const char* reason) {
  if (!error || errorSize <= 0) return;
  std::snprintf(error, static_cast<size_t>(errorSize), "%s", reason ? reason : "unknown error");
}

}  // namespace

extern "C" {

int32_t KernelOpenFilter(const char* path, FilterModule* filter, char* error, int32_t errorSize) {
  SetError(error, errorSize, "");
  if (!filter) {
    SetError(error, errorSize, "no filter record given");
    return ERROR_INVALID_REQUEST;
  }
  *filter = FilterModule{};
  if (!path || !*path) {
    SetError(error, errorSize, "no plug-in path given");
    return ERROR_FILE_OPEN;
  }
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (!module) {
    SetError(error, errorSize, dlerror());
    return ERROR_FILE_OPEN;
  }
  dlerror();
  auto info = reinterpret_cast<FltInfoFunction>(dlsym(module, "fltInfo"));
  auto load = reinterpret_cast<FltLoadFunction>(dlsym(module, "fltLoad"));
  auto save = reinterpret_cast<FltSaveFunction>(dlsym(module, "fltSave"));
  if (!info || !load || !save) {
    char reason[512];
    std::snprintf(reason, sizeof reason, "%s: the plug-in lacks the entry point %s", path,
                  !info   ? "fltInfo"
                  : !load ? "fltLoad"
                          : "fltSave");
    SetError(error, errorSize, reason);
    dlclose(module);
    return ERROR_INVALID_REQUEST;
  }
  filter->module = module;
  filter->info = info;
  filter->load = load;
  filter->save = save;
  // Older plug-ins tell their failures by code alone.
  filter->lastMessage = reinterpret_cast<FltLastMessageFunction>(dlsym(module, "fltLastMessage"));
  return SUCCESS;
}

void KernelCloseFilter(FilterModule* filter) {
  if (!filter) return;
  if (filter->module) dlclose(filter->module);
  *filter = FilterModule{};
}

}  // extern "C"
