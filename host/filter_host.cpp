#include "host/filter_host.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "format/status.h"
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

std::string FilterMessage(const FilterModule& filter, int32_t code) {
  if (code != SUCCESS && filter.lastMessage) {
    const int32_t length = filter.lastMessage(nullptr, 0);
    if (length > 0) {
      std::vector<char> text(static_cast<size_t>(length) + 1);
      const int32_t written = filter.lastMessage(text.data(), static_cast<int32_t>(text.size()));
      if (written == length) return std::string(text.data(), static_cast<size_t>(length));
    }
  }
  return pict::StatusMessage(pict::Status(code));
}

std::string FilterFailureReason(const FilterModule& filter, int32_t code, const PictureHeader& header) {
  // pict's own open of the picture for the filter failed; errno says why.
  if (code == ERROR_FILE_OPEN && errno != 0) return Message(MessageCode::kCannotOpenWhy, {std::strerror(errno)});
  if (!header.recognised && code == ERROR_FILE_READ) return Message(MessageCode::kNoPictureHeader);
  const std::string message = FilterMessage(filter, code);
  if (header.hasPreamble || message.find("byte ") == std::string::npos) return message;
  return Message(MessageCode::kBytesCountPreamble, {message});
}

}  // namespace pict_cli
