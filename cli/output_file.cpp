#include "cli/output_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

#include "host/messages.h"

namespace pict_cli {
namespace {

// The temporary files in progress, for the signal handler, which may only
// read plain memory and call unlink: a fixed table of paths, each entry
// claimed by a compare-and-swap and marked live once its path is written.
// More outputs at once than entries (jobs are at most 256) go unguarded.
constexpr int kSlots = 256;
enum : int { kFree = 0, kFilling = 1, kLive = 2 };
struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};
Slot slots[kSlots];

// The mode of a new output: 0666 less the umask, read once at start.
std::atomic<mode_t> newFileMode{0644};

int Guard(const std::string& path) {
  if (path.size() >= PATH_MAX) return -1;
  for (int i = 0; i < kSlots; ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
    slots[i].state.store(kLive);
    return i;
  }
  return -1;
}

void Unguard(int slot) {
  if (slot >= 0) slots[slot].state.store(kFree);
}

extern "C" void RemoveOutputsAndEnd(int signal) {
  for (Slot& slot : slots)
    if (slot.state.load() == kLive) unlink(slot.path);
  // The default action ends the process, and the parent sees the signal.
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);
}

// Six letters and digits that no other output of this or another process is
// likely to draw at the same moment.
std::string UniqueSuffix() {
  static std::atomic<uint64_t> counter{0};
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  thread_local std::mt19937_64 random(std::random_device{}() ^ (static_cast<uint64_t>(getpid()) << 32) ^
                                      counter.fetch_add(1));
  std::string suffix(6, 'x');
  for (char& c : suffix) c = kLetters[random() % (sizeof kLetters - 1)];
  return suffix;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Begin(const std::string& finalPath, std::string* error) {
  Discard();
  shown_ = final_ = written_ = finalPath;
  direct_ = false;
  // Standard output is written directly.
  if (finalPath == "-") {
    direct_ = true;
    return true;
  }
  mode_t mode = newFileMode.load();
  struct stat status {};
  if (lstat(finalPath.c_str(), &status) == 0) {
    if (S_ISLNK(status.st_mode)) {
      // The link stays and its target is replaced; a link to anything but
      // a regular file (a device, nothing) is written through.
      char* target = realpath(finalPath.c_str(), nullptr);
      const bool regular = target && stat(target, &status) == 0 && S_ISREG(status.st_mode);
      if (regular) final_ = target;
      std::free(target);
      if (!regular) {
        direct_ = true;
        return true;
      }
    } else if (!S_ISREG(status.st_mode)) {
      direct_ = true;
      return true;
    }
    mode = status.st_mode & 07777;  // a file replaced keeps its permissions
  }
  bool unsupported = false;
  if (BeginUnnamed(mode, &unsupported, error)) return true;
  return unsupported && BeginNamed(mode, error);
}

bool OutputFile::BeginUnnamed(mode_t mode, bool* unsupported, std::string* error) {
  const int fd = open(FolderOf(final_).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // A file system without unnamed files (or a kernel that takes the flag
    // for O_DIRECTORY) falls back to a named temporary file.
    const int reason = errno;
    *unsupported = reason == EOPNOTSUPP || reason == EISDIR || reason == EINVAL;
    if (!*unsupported) *error = Message(MessageCode::kCannotCreate, {shown_, std::strerror(reason)});
    return false;
  }
  // The writers open the file by name: the descriptor's entry in /proc,
  // which must be there to be used.
  std::string name = "/proc/self/fd/" + std::to_string(fd);
  if (access(name.c_str(), W_OK) != 0) {
    close(fd);
    *unsupported = true;
    return false;
  }
  fchmod(fd, mode);
  descriptor_ = fd;
  written_ = std::move(name);
  return true;
}

bool OutputFile::BeginNamed(mode_t mode, std::string* error) {
  // The name is entered in the signal handler's table before the file is
  // created, so that no moment passes in which the file exists unguarded.
  const std::string stem = FolderOf(final_) + "/." + NameOf(final_) + ".pict-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = stem + UniqueSuffix();
    const int slot = Guard(candidate);
    const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
      const int reason = errno;
      Unguard(slot);
      if (reason == EEXIST) continue;
      *error = Message(MessageCode::kCannotCreate, {shown_, std::strerror(reason)});
      return false;
    }
    fchmod(fd, mode);
    close(fd);
    temporary_ = written_ = std::move(candidate);
    slot_ = slot;
    return true;
  }
  *error = Message(MessageCode::kCannotCreate, {shown_, std::strerror(EEXIST)});
  return false;
}

// Links the unnamed file under the output's name: straight to it when the
// name is free, else under a temporary name renamed over the earlier file
// (the one moment at which a name of ours stands in the folder, guarded
// against SIGINT and SIGTERM as every temporary file).
bool OutputFile::LinkUnnamed(std::string* error) {
  if (linkat(AT_FDCWD, written_.c_str(), AT_FDCWD, final_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST) {
    *error = Message(MessageCode::kCannotPlaceOutput, {shown_, std::strerror(errno)});
    return false;
  }
  const std::string stem = FolderOf(final_) + "/." + NameOf(final_) + ".pict-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string candidate = stem + UniqueSuffix();
    const int slot = Guard(candidate);
    if (linkat(AT_FDCWD, written_.c_str(), AT_FDCWD, candidate.c_str(), AT_SYMLINK_FOLLOW) != 0) {
      const int reason = errno;
      Unguard(slot);
      if (reason == EEXIST) continue;
      *error = Message(MessageCode::kCannotPlaceOutput, {shown_, std::strerror(reason)});
      return false;
    }
    const bool renamed = rename(candidate.c_str(), final_.c_str()) == 0;
    const int reason = errno;
    if (!renamed) unlink(candidate.c_str());
    Unguard(slot);
    if (!renamed) *error = Message(MessageCode::kCannotPlaceOutput, {shown_, std::strerror(reason)});
    return renamed;
  }
  *error = Message(MessageCode::kCannotPlaceOutput, {shown_, std::strerror(EEXIST)});
  return false;
}

bool OutputFile::Commit(std::string* error) {
  if (descriptor_ >= 0) {
    const bool linked = LinkUnnamed(error);
    Discard();
    return linked;
  }
  if (direct_ || temporary_.empty()) return true;
  if (rename(temporary_.c_str(), final_.c_str()) != 0) {
    *error = Message(MessageCode::kCannotPlaceOutput, {shown_, std::strerror(errno)});
    Discard();
    return false;
  }
  Unguard(slot_);
  slot_ = -1;
  temporary_.clear();
  return true;
}

void OutputFile::Discard() {
  if (descriptor_ >= 0) {
    close(descriptor_);
    descriptor_ = -1;
  }
  if (temporary_.empty()) return;
  unlink(temporary_.c_str());
  Unguard(slot_);
  slot_ = -1;
  temporary_.clear();
}

void RemoveTemporaryOutputsOnSignals() {
  const mode_t mask = umask(0);
  umask(mask);
  newFileMode.store(0666 & ~mask);
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = RemoveOutputsAndEnd;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {};
  struct stat second {};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

std::string WithFinalName(const OutputFile& output, std::string text) {
  const std::string& from = output.writePath();
  const std::string& to = output.finalPath();
  if (from == to || from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

}  // namespace pict_cli
