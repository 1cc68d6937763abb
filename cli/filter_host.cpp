#include "cli/filter_host.h"

#include <unistd.h>

#include <climits>
#include <cstdlib>

#include "cli/messages.h"

namespace pict_cli {
namespace {

std::string ProgramFolder() {
  char path[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  path[length] = '\0';
  std::string folder(path);
  const size_t slash = folder.rfind('/');
  return slash == std::string::npos ? "." : folder.substr(0, slash);
}

}  // namespace

std::string FilterPath(const std::string& overridePath) {
  if (!overridePath.empty()) return overridePath;
  if (const char* fromEnvironment = std::getenv("PICT_FILTER"); fromEnvironment && *fromEnvironment)
    return fromEnvironment;
  // Installed, the plug-in lives in the private lib/pict/; in the build
  // folder, in lib/. Both beside the program's folder (bin/).
  const std::string folder = ProgramFolder();
  const size_t slash = folder.rfind('/');
  const std::string above = slash == std::string::npos || slash == 0 ? folder + "/.." : folder.substr(0, slash);
  const std::string installed = above + "/lib/pict/libpictfilter.so";
  if (access(installed.c_str(), F_OK) == 0) return installed;
  return above + "/lib/libpictfilter.so";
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
