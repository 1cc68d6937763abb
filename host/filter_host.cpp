#include "host/filter_host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "host/messages.h"

namespace pict_cli {
namespace {

// The folder of the library that holds this code (libpict.so, which pict
// loads too): the plug-in is found beside it, wherever the program runs.
std::string LibraryFolder() {
  Dl_info where{};
  if (dladdr(reinterpret_cast<const void*>(&FilterPath), &where) == 0 || !where.dli_fname) return ".";
  char resolved[PATH_MAX];
  std::string folder(realpath(where.dli_fname, resolved) ? resolved : where.dli_fname);
  const size_t slash = folder.rfind('/');
  return slash == std::string::npos ? "." : folder.substr(0, slash);
}

}  // namespace

std::string FilterPath(const std::string& overridePath) {
  if (!overridePath.empty()) return overridePath;
  if (const char* fromEnvironment = std::getenv("PICT_FILTER"); fromEnvironment && *fromEnvironment)
    return fromEnvironment;
  // Installed, the plug-in lives in the private LIBDIR/pict/ beside
  // libpict; in the build folder, beside it in lib/.
  const std::string folder = LibraryFolder();
  const std::string installed = folder + "/pict/libpictfilter.so";
  if (access(installed.c_str(), F_OK) == 0) return installed;
  return folder + "/libpictfilter.so";
}

OpenedFilter::~OpenedFilter() {
  if (open_) KernelCloseFilter(&module_);
}

bool OpenedFilter::Open(const std::string& path, std::string* error) {
  char reason[512] = {};
  if (KernelOpenFilter(path.c_str(), &module_, reason, sizeof reason) != SUCCESS) {
    *error = reason[0] ? Message(MessageCode::kCannotLoadFilterBecause, {path, reason})
                       : Message(MessageCode::kCannotLoadFilter, {path});
    module_ = FilterModule{};
    return false;
  }
  open_ = true;
  return true;
}

}  // namespace pict_cli
