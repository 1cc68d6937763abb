#include "cli/standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cli/messages.h"
#include "cli/picture_input.h"

namespace pict_cli {

OutputTarget::OutputTarget(const std::string& out, const std::string& extension) {
  if (out != kStandardStream) {
    path_ = out;
    return;
  }
  toStandardOutput_ = true;
  const char* folder = std::getenv("TMPDIR");
  const std::string suffix = "." + extension;
  std::string pattern = std::string(folder && *folder ? folder : "/tmp") + "/pict-XXXXXX" + suffix;
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int fd = mkstemps(name.data(), static_cast<int>(suffix.size()));
  if (fd < 0) {
    error_ = Message(MessageCode::kNoTemporaryFile, {pattern, std::strerror(errno)});
    return;
  }
  close(fd);
  path_ = name.data();
}

OutputTarget::~OutputTarget() {
  if (toStandardOutput_ && !path_.empty()) std::remove(path_.c_str());
}

bool OutputTarget::ready(std::string* error) const {
  if (error_.empty()) return true;
  *error = error_;
  return false;
}

bool OutputTarget::Deliver(std::string* error) const {
  if (!toStandardOutput_) return true;
  FILE* file = std::fopen(path_.c_str(), "rb");
  if (!file) {
    *error = Message(MessageCode::kCannotOpen, {std::strerror(errno)});
    return false;
  }
  char chunk[65536];
  size_t got = 0;
  bool written = true;
  while (written && (got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    written = std::fwrite(chunk, 1, got, stdout) == got;
  const bool readFailed = std::ferror(file);
  std::fclose(file);
  if (written && std::fflush(stdout) != 0) written = false;
  if (!written || readFailed) {
    *error = Message(MessageCode::kCannotWriteBecause, {"standard output", std::strerror(errno)});
    return false;
  }
  return true;
}

std::string OutputTarget::Shown(std::string text) const {
  if (!toStandardOutput_ || path_.empty()) return text;
  for (size_t at = text.find(path_); at != std::string::npos; at = text.find(path_, at))
    text.replace(at, path_.size(), "standard output");
  return text;
}

}  // namespace pict_cli
