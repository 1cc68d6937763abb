#include "cli/standard_output.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cli/messages.h"
#include "cli/picture_input.h"

namespace pict_cli {

OutputTarget::OutputTarget(const std::string& out, const std::string& extension) {
  if (out != kStandardStream) {
    path_ = out;
    return;
  }
  toStandardOutput_ = true;
  static std::atomic<unsigned> counter{0};
  const char* folder = std::getenv("TMPDIR");
  path_ = std::string(folder && *folder ? folder : "/tmp") + "/pict-stdout-" + std::to_string(getpid()) + "-" +
          std::to_string(counter++) + "." + extension;
}

bool OutputTarget::Finish(OutputFile* output, std::string* error) const {
  if (!toStandardOutput_) return output->Commit(error);
  FILE* file = std::fopen(output->writePath().c_str(), "rb");
  if (!file) {
    *error = Message(MessageCode::kCannotOpen, {std::strerror(errno)});
    output->Discard();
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
  const int copyErrno = errno;
  output->Discard();
  if (!written || readFailed) {
    *error = Message(MessageCode::kCannotWriteBecause, {"standard output", std::strerror(copyErrno)});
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
