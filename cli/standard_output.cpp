#include "cli/standard_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/messages.h"
#include "host/picture_input.h"

namespace pict_cli {
namespace {

std::string TemporaryFolder() {
  const char* folder = std::getenv("TMPDIR");
  return folder && *folder ? folder : "/tmp";
}

// Copies the file at `from` to the descriptor `to` from where it stands.
// False with the reason in errno (`readFailed` tells which side failed).
bool CopyFileTo(const std::string& from, int to, bool* readFailed) {
  *readFailed = false;
  const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    *readFailed = true;
    return false;
  }
  char chunk[65536];
  bool copied = true;
  for (;;) {
    const ssize_t got = read(in, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      *readFailed = got < 0;
      copied = got == 0;
      break;
    }
    for (ssize_t done = 0; done < got && copied;) {
      const ssize_t put = write(to, chunk + done, static_cast<size_t>(got - done));
      if (put < 0 && errno == EINTR) continue;
      copied = put > 0;
      if (put == 0) errno = ENOSPC;
      done += put > 0 ? put : 0;
    }
    if (!copied) break;
  }
  const int reason = errno;
  close(in);
  errno = reason;
  return copied;
}

// An existing regular file (or a link to one) at `path`.
bool IsExistingRegularFile(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

}  // namespace

OutputTarget::OutputTarget(const std::string& out, const std::string& extension, Existing existing) : out_(out) {
  if (out != kStandardStream) {
    path_ = out;
    inPlace_ = existing == Existing::kWriteInPlace && IsExistingRegularFile(out);
    return;
  }
  toStandardOutput_ = true;
  static std::atomic<unsigned> counter{0};
  path_ = TemporaryFolder() + "/pict-stdout-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "." +
          extension;
}

bool OutputTarget::Begin(OutputFile* output, std::string* error) const {
  if (output->Begin(path_, error)) return true;
  *error = Shown(*error);
  return false;
}

bool OutputTarget::Finish(OutputFile* output, std::string* error) const {
  if (!toStandardOutput_ && !inPlace_) return output->Commit(error);
  bool readFailed = false;
  bool copied;
  int reason;
  if (toStandardOutput_) {
    std::fflush(stdout);
    copied = CopyFileTo(output->writePath(), STDOUT_FILENO, &readFailed);
    reason = errno;
  } else {
    // Written through a descriptor of our own into the file as it stands:
    // a reader holding it open sees the new bytes.
    const int fd = open(out_.c_str(), O_WRONLY | O_CLOEXEC);
    copied = fd >= 0 && ftruncate(fd, 0) == 0 && CopyFileTo(output->writePath(), fd, &readFailed);
    reason = errno;
    if (fd >= 0) {
      if (!copied && ftruncate(fd, 0) != 0) {
        // Nothing more can be done for a file that cannot be truncated.
      }
      if (close(fd) != 0 && copied) {
        copied = false;
        reason = errno;
      }
    }
  }
  output->Discard();
  if (!copied) {
    const std::string name = toStandardOutput_ ? std::string("standard output") : out_;
    *error = readFailed ? Message(MessageCode::kCannotOpen, {std::strerror(reason)})
                        : Message(MessageCode::kCannotWriteBecause, {name, std::strerror(reason)});
    return false;
  }
  return true;
}

void OutputTarget::Abandon(OutputFile* output) const {
  output->Discard();
  if (!inPlace_) return;
  const int fd = open(out_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd >= 0) close(fd);
}

std::string OutputTarget::Shown(std::string text) const {
  if (!toStandardOutput_ || path_.empty()) return text;
  // The stand-in of standard output is created in $TMPDIR: a failure to
  // create it names that folder, since the user never named the file.
  const std::string notCreated = Message(MessageCode::kCannotCreate, {path_, ""});
  if (const size_t at = text.find(notCreated); at != std::string::npos) {
    const std::string why = text.substr(at + notCreated.size());
    text.replace(at, std::string::npos,
                 Message(MessageCode::kCannotCreateStandInForStandardOutput, {TemporaryFolder(), why}));
  }
  for (size_t at = text.find(path_); at != std::string::npos; at = text.find(path_, at))
    text.replace(at, path_.size(), "standard output");
  return text;
}

}  // namespace pict_cli
