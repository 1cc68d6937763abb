// Files: POSIX descriptors behind small handles of the kernel's own, and
// read-only files held in memory under a registered name. The armed short
// transfers and the simulated disk space act here. Positions are 64-bit
// inside (the build sets _FILE_OFFSET_BITS=64, so off_t and struct stat are
// 64-bit on the 32-bit target): files beyond 2 GiB open, read and grow, and
// only a position that the 32-bit interface cannot give back is refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/kernel/kernel.h"
#include "platform/kernel/kernel_internal.h"

static_assert(sizeof(off_t) == 8, "the kernel's files need 64-bit offsets (_FILE_OFFSET_BITS=64)");

namespace kernel {
namespace {

// Bits of the kernel's flag word.
constexpr int32_t kAccessMask = 0x0003;
constexpr int32_t kAccessReadOnly = 0x0000;
constexpr int32_t kAccessWriteOnly = 0x0001;
constexpr int32_t kAccessReadWrite = 0x0002;
constexpr int32_t kOpenAppend = 0x0008;
constexpr int32_t kOpenCreate = 0x0100;
constexpr int32_t kOpenTruncate = 0x0200;
constexpr int32_t kOpenExclusive = 0x0400;
// 0x4000 (text) and 0x8000 (binary) mean nothing on POSIX and are ignored,
// as are bits that the kernel does not know.

using Bytes = std::vector<uint8_t>;

// Reads of a regular file opened for reading only go through a buffer of
// at most this many bytes (no more than the file held when opened): readers
// ask for a few bytes at a time and seek by the data that they pass, and
// those calls are served from memory instead of a system call each.
constexpr int64_t kReadBufferBytes = 64 * 1024;
constexpr int64_t kSmallestReadBuffer = 4096;
// After a seek away from the buffer's bytes a refill takes this much: a
// reader that jumps from record to record (a row count, then the row's
// bytes passed by a seek) is not made to copy the whole file.
constexpr int64_t kReadAfterJump = 1024;

// The read buffer of a disk file: the file's bytes [start, start + length)
// and the reader's position, which the descriptor's offset no longer keeps.
struct ReadBuffer {
  std::vector<uint8_t> bytes;
  int64_t capacity = 0;
  int64_t start = 0;
  int64_t length = 0;
  int64_t position = 0;
  // Where the file ended when a read last met its end (-1: not met): reads
  // from there on find nothing without asking the system again.
  int64_t end = -1;
};

// One open file. A memory file reads from a shared copy of the registered
// bytes, so that removing the name does not pull them away from open handles.
struct OpenFile {
  int fd = -1;
  std::shared_ptr<const Bytes> memory;
  std::mutex memoryMutex;  // guards memoryPosition, and `reads` of a disk file
  int64_t memoryPosition = 0;
  std::unique_ptr<ReadBuffer> reads;  // a regular file opened for reading only

  OpenFile() = default;
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() {
    if (fd >= 0) close(fd);
  }
};

// Handles index this table; a closed slot is reused by the next open. Calls
// take their own reference to the entry, so a read on one thread never holds
// the table's lock and a close on another does not pull the file away. Every
// read and write looks its handle up, from every thread of a batch, so the
// lookup takes no lock: the table grows by chunks that stay where they are,
// each slot an atomic reference. Opens and closes take the lock to find a
// free slot.
constexpr size_t kSlotsPerChunk = 1024;
constexpr size_t kChunks = 1024;
struct HandleChunk {
  std::atomic<std::shared_ptr<OpenFile>> slots[kSlotsPerChunk];
  bool used[kSlotsPerChunk] = {};  // under tableMutex
};
std::mutex tableMutex;
std::atomic<HandleChunk*> table[kChunks];
std::atomic<int32_t> openHandles{0};

std::mutex memoryFilesMutex;
std::map<std::string, std::shared_ptr<const Bytes>> memoryFiles;

std::atomic<int32_t> readCalls{0};
std::atomic<int32_t> writeCalls{0};

// Bytes that may still be written before the simulated disk is full;
// negative is no limit.
std::atomic<int64_t> diskSpace{-1};

int32_t InsertHandle(std::shared_ptr<OpenFile> file) {
  std::lock_guard<std::mutex> lock(tableMutex);
  for (size_t chunk = 0; chunk < kChunks; ++chunk) {
    HandleChunk* slots = table[chunk].load(std::memory_order_acquire);
    if (!slots) {
      // Chunks live as long as the process: a lookup may be reading one.
      slots = new (std::nothrow) HandleChunk;
      if (!slots) return -1;
      table[chunk].store(slots, std::memory_order_release);
    }
    for (size_t slot = 0; slot < kSlotsPerChunk; ++slot) {
      if (slots->used[slot]) continue;
      slots->used[slot] = true;
      slots->slots[slot].store(std::move(file));
      openHandles.fetch_add(1);
      return static_cast<int32_t>(chunk * kSlotsPerChunk + slot);
    }
  }
  return -1;
}

std::shared_ptr<OpenFile> FindHandle(int32_t handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= kChunks * kSlotsPerChunk) return nullptr;
  const HandleChunk* slots = table[static_cast<size_t>(handle) / kSlotsPerChunk].load(std::memory_order_acquire);
  if (!slots) return nullptr;
  return slots->slots[static_cast<size_t>(handle) % kSlotsPerChunk].load();
}

std::shared_ptr<const Bytes> FindMemoryFile(const char* name) {
  std::lock_guard<std::mutex> lock(memoryFilesMutex);
  try {
    auto found = memoryFiles.find(name);
    return found == memoryFiles.end() ? nullptr : found->second;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

// The POSIX open flags for a kernel flag word; false when the word asks for
// something that cannot be done (an access mode of 3, truncating a file
// opened only for reading).
bool TranslateOpenFlags(int32_t flags, int* posixFlags) {
  int result = O_CLOEXEC;
  switch (flags & kAccessMask) {
    case kAccessReadOnly:
      result |= O_RDONLY;
      break;
    case kAccessWriteOnly:
      result |= O_WRONLY;
      break;
    case kAccessReadWrite:
      result |= O_RDWR;
      break;
    default:
      return false;
  }
  const bool writes = (flags & kAccessMask) != kAccessReadOnly;
  if ((flags & kOpenTruncate) && !writes) return false;
  if ((flags & kOpenAppend) && !writes) return false;
  if (flags & kOpenCreate) result |= O_CREAT;
  if (flags & kOpenTruncate) result |= O_TRUNC;
  if (flags & kOpenExclusive) result |= O_EXCL;
  if (flags & kOpenAppend) result |= O_APPEND;
  *posixFlags = result;
  return true;
}

// The mode of a created file. The owner's write permission gives the usual
// rw-r--r-- (a user expects a file that can be read back); read alone gives
// r--r--r--. The process umask applies on top.
mode_t CreateMode(int32_t permission) {
  if (permission & KERNEL_PERMISSION_WRITE) return S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
  if (permission & KERNEL_PERMISSION_READ) return S_IRUSR | S_IRGRP | S_IROTH;
  return S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;
}

int32_t OpenMemoryFile(std::shared_ptr<const Bytes> bytes, int32_t flags) {
  // A memory file is a picture handed in for reading only.
  const int32_t changes = kOpenCreate | kOpenTruncate | kOpenAppend | kOpenExclusive;
  if ((flags & kAccessMask) != kAccessReadOnly || (flags & changes)) return -1;
  std::shared_ptr<OpenFile> file;
  try {
    file = std::make_shared<OpenFile>();
  } catch (const std::bad_alloc&) {
    return -1;
  }
  file->memory = std::move(bytes);
  return InsertHandle(std::move(file));
}

int32_t OpenDiskFile(const char* name, int32_t flags, int32_t permission) {
  int posixFlags = 0;
  if (!TranslateOpenFlags(flags, &posixFlags)) return -1;
  std::shared_ptr<OpenFile> file;
  try {
    file = std::make_shared<OpenFile>();
  } catch (const std::bad_alloc&) {
    return -1;
  }
  do {
    file->fd = open(name, posixFlags, CreateMode(permission));
  } while (file->fd < 0 && errno == EINTR);
  if (file->fd < 0) return -1;
  // A folder opens for reading on POSIX but is no file to read.
  struct stat status {};
  if (fstat(file->fd, &status) != 0 || S_ISDIR(status.st_mode)) return -1;
  if ((flags & kAccessMask) == kAccessReadOnly && S_ISREG(status.st_mode)) {
    try {
      file->reads = std::make_unique<ReadBuffer>();
    } catch (const std::bad_alloc&) {
      return -1;
    }
    const int64_t rounded = (static_cast<int64_t>(status.st_size) + kSmallestReadBuffer - 1) / kSmallestReadBuffer;
    file->reads->capacity = std::min(kReadBufferBytes, std::max<int64_t>(1, rounded) * kSmallestReadBuffer);
  }
  return InsertHandle(std::move(file));
}

// Reads until `count` bytes or the end of the file, through interruptions
// and the short reads that the system may give.
int32_t ReadDisk(int fd, uint8_t* buffer, int32_t count) {
  int32_t total = 0;
  while (total < count) {
    const ssize_t got = read(fd, buffer + total, static_cast<size_t>(count - total));
    if (got < 0) {
      if (errno == EINTR) continue;
      return total > 0 ? total : -1;
    }
    if (got == 0) break;
    total += static_cast<int32_t>(got);
  }
  return total;
}

// Reads at `position` until `count` bytes or the end of the file.
int32_t ReadDiskAt(int fd, int64_t position, uint8_t* buffer, int32_t count) {
  int32_t total = 0;
  while (total < count) {
    const ssize_t got =
        pread(fd, buffer + total, static_cast<size_t>(count - total), static_cast<off_t>(position + total));
    if (got < 0) {
      if (errno == EINTR) continue;
      return total > 0 ? total : -1;
    }
    total += static_cast<int32_t>(got);
    // A regular file that gives fewer bytes than asked has no more.
    if (got == 0 || total < count) break;
  }
  return total;
}

// A read through the buffer: what it holds at the position, then a refill
// at the position, or a read straight into `buffer` for what would not fit.
int32_t ReadBuffered(OpenFile& file, uint8_t* buffer, int32_t count) {
  std::lock_guard<std::mutex> lock(file.memoryMutex);
  ReadBuffer& reads = *file.reads;
  int32_t total = 0;
  while (total < count && !(reads.end >= 0 && reads.position >= reads.end)) {
    const int64_t offset = reads.position - reads.start;
    if (offset >= 0 && offset < reads.length) {
      const int32_t take = static_cast<int32_t>(std::min<int64_t>(reads.length - offset, count - total));
      std::memcpy(buffer + total, reads.bytes.data() + offset, static_cast<size_t>(take));
      total += take;
      reads.position += take;
      continue;
    }
    if (count - total >= reads.capacity) {
      const int32_t got = ReadDiskAt(file.fd, reads.position, buffer + total, count - total);
      if (got < 0) return total > 0 ? total : -1;
      if (got < count - total) reads.end = reads.position + got;
      total += got;
      reads.position += got;
      break;
    }
    // The first refill, and one that goes on from the last, take the whole
    // buffer; one after a jump a little.
    const bool onwards = reads.bytes.empty() || reads.position == reads.start + reads.length;
    try {
      if (reads.bytes.empty()) reads.bytes.resize(static_cast<size_t>(reads.capacity));
    } catch (const std::bad_alloc&) {
      return total > 0 ? total : -1;
    }
    const int64_t want = onwards ? reads.capacity : std::min(reads.capacity, kReadAfterJump);
    const int32_t got = ReadDiskAt(file.fd, reads.position, reads.bytes.data(), static_cast<int32_t>(want));
    reads.start = reads.position;
    reads.length = got > 0 ? got : 0;
    if (got < 0) return total > 0 ? total : -1;
    if (got < want) reads.end = reads.position + got;
  }
  return total;
}

int32_t ReadMemory(OpenFile& file, uint8_t* buffer, int32_t count) {
  std::lock_guard<std::mutex> lock(file.memoryMutex);
  const int64_t size = static_cast<int64_t>(file.memory->size());
  if (file.memoryPosition >= size) return 0;
  const int64_t left = size - file.memoryPosition;
  const int32_t take = left < count ? static_cast<int32_t>(left) : count;
  std::memcpy(buffer, file.memory->data() + file.memoryPosition, static_cast<size_t>(take));
  file.memoryPosition += take;
  return take;
}

int32_t WriteDisk(int fd, const uint8_t* buffer, int32_t count) {
  int32_t total = 0;
  while (total < count) {
    const ssize_t put = write(fd, buffer + total, static_cast<size_t>(count - total));
    if (put < 0) {
      if (errno == EINTR) continue;
      return total > 0 ? total : -1;
    }
    if (put == 0) break;
    total += static_cast<int32_t>(put);
  }
  return total;
}

// Takes up to `count` bytes of the simulated disk space; all of them when
// there is no limit.
int32_t ReserveDiskSpace(int32_t count) {
  int64_t left = diskSpace.load();
  for (;;) {
    if (left < 0) return count;
    const int64_t granted = left < count ? left : count;
    if (diskSpace.compare_exchange_weak(left, left - granted)) return static_cast<int32_t>(granted);
  }
}

// Gives back space reserved for bytes that were not written after all.
void ReturnDiskSpace(int32_t count) {
  if (count <= 0) return;
  int64_t left = diskSpace.load();
  while (left >= 0 && !diskSpace.compare_exchange_weak(left, left + count)) {
  }
}

int64_t DiskPosition(int fd, int32_t offset, int32_t origin) {
  int64_t base = 0;
  if (origin == KERNEL_SEEK_CURRENT) {
    base = lseek(fd, 0, SEEK_CUR);
  } else if (origin == KERNEL_SEEK_END) {
    struct stat status {};
    base = fstat(fd, &status) == 0 ? status.st_size : -1;
  }
  if (base < 0) return -1;
  return base + offset;
}

}  // namespace

void LiftDiskSpaceLimit() { diskSpace.store(-1); }

}  // namespace kernel

extern "C" {

int32_t KernelFileOpen(const char* name, int32_t flags, int32_t permission) {
  if (!name || !*name) return -1;
  if (auto bytes = kernel::FindMemoryFile(name)) return kernel::OpenMemoryFile(std::move(bytes), flags);
  return kernel::OpenDiskFile(name, flags, permission);
}

void KernelFileClose(int32_t handle) {
  if (handle < 0 || static_cast<size_t>(handle) >= kernel::kChunks * kernel::kSlotsPerChunk) return;
  std::shared_ptr<kernel::OpenFile> closing;
  {
    std::lock_guard<std::mutex> lock(kernel::tableMutex);
    kernel::HandleChunk* slots =
        kernel::table[static_cast<size_t>(handle) / kernel::kSlotsPerChunk].load(std::memory_order_acquire);
    if (!slots) return;
    const size_t slot = static_cast<size_t>(handle) % kernel::kSlotsPerChunk;
    closing = slots->slots[slot].exchange(nullptr);
    slots->used[slot] = false;
    if (closing) kernel::openHandles.fetch_sub(1);
  }
  // The descriptor closes here, or when the last call still using it ends.
}

int32_t KernelFileRead(int32_t handle, void* buffer, int32_t count) {
  kernel::readCalls.fetch_add(1);
  if (kernel::ShortReadFault().Fires()) count /= 2;
  auto file = kernel::FindHandle(handle);
  if (!file || count < 0 || (!buffer && count > 0)) return -1;
  if (count == 0) return 0;
  auto* bytes = static_cast<uint8_t*>(buffer);
  if (file->memory) return kernel::ReadMemory(*file, bytes, count);
  return file->reads ? kernel::ReadBuffered(*file, bytes, count) : kernel::ReadDisk(file->fd, bytes, count);
}

int32_t KernelFileWrite(int32_t handle, const void* buffer, int32_t count) {
  kernel::writeCalls.fetch_add(1);
  if (kernel::ShortWriteFault().Fires()) count /= 2;
  auto file = kernel::FindHandle(handle);
  if (!file || file->memory || count < 0 || (!buffer && count > 0)) return -1;
  const int32_t granted = kernel::ReserveDiskSpace(count);
  if (granted == 0) return 0;
  const int32_t written = kernel::WriteDisk(file->fd, static_cast<const uint8_t*>(buffer), granted);
  kernel::ReturnDiskSpace(granted - (written > 0 ? written : 0));
  return written;
}

int32_t KernelFileIdentify(int32_t handle, KernelFileIdentity* identity) {
  const auto file = kernel::FindHandle(handle);
  if (!file || !identity) return ERROR_INVALID_REQUEST;
  *identity = KernelFileIdentity{};
  if (file->memory) {
    identity->inode = reinterpret_cast<uintptr_t>(file->memory->data());
    identity->size = file->memory->size();
    return SUCCESS;
  }
  struct stat status;
  if (fstat(file->fd, &status) != 0) return ERROR_FILE_READ;
  identity->device = static_cast<uint64_t>(status.st_dev);
  identity->inode = static_cast<uint64_t>(status.st_ino);
  identity->size = static_cast<uint64_t>(status.st_size);
  identity->modifiedSeconds = status.st_mtim.tv_sec;
  identity->modifiedNanoseconds = status.st_mtim.tv_nsec;
  identity->changedSeconds = status.st_ctim.tv_sec;
  identity->changedNanoseconds = status.st_ctim.tv_nsec;
  return SUCCESS;
}

int32_t KernelFileSeek(int32_t handle, int32_t offset, int32_t origin) {
  auto file = kernel::FindHandle(handle);
  if (!file) return -1;
  if (origin != KERNEL_SEEK_START && origin != KERNEL_SEEK_CURRENT && origin != KERNEL_SEEK_END) return -1;
  if (file->memory) {
    std::lock_guard<std::mutex> lock(file->memoryMutex);
    int64_t base = 0;
    if (origin == KERNEL_SEEK_CURRENT) base = file->memoryPosition;
    if (origin == KERNEL_SEEK_END) base = static_cast<int64_t>(file->memory->size());
    const int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX) return -1;
    file->memoryPosition = target;
    return static_cast<int32_t>(target);
  }
  if (file->reads) {
    // The position is the buffer's; the end is the file's as it is now.
    std::lock_guard<std::mutex> lock(file->memoryMutex);
    int64_t base = 0;
    if (origin == KERNEL_SEEK_CURRENT) base = file->reads->position;
    if (origin == KERNEL_SEEK_END) {
      base = kernel::DiskPosition(file->fd, 0, KERNEL_SEEK_END);
      if (base >= 0) file->reads->end = base;
    }
    if (base < 0) return -1;
    const int64_t target = base + offset;
    if (target < 0 || target > INT32_MAX) return -1;
    file->reads->position = target;
    return static_cast<int32_t>(target);
  }
  if (origin == KERNEL_SEEK_CURRENT) {
    // One call, as readers seek by the data they pass: the system refuses a
    // target before the start, and one past a 32-bit offset is undone.
    const off_t moved = lseek(file->fd, static_cast<off_t>(offset), SEEK_CUR);
    if (moved < 0) return -1;
    if (moved > INT32_MAX) {
      (void)lseek(file->fd, -static_cast<off_t>(offset), SEEK_CUR);
      return -1;
    }
    return static_cast<int32_t>(moved);
  }
  const int64_t target = origin == KERNEL_SEEK_START ? offset : kernel::DiskPosition(file->fd, offset, origin);
  if (target < 0 || target > INT32_MAX) return -1;
  if (lseek(file->fd, static_cast<off_t>(target), SEEK_SET) < 0) return -1;
  return static_cast<int32_t>(target);
}

int32_t KernelOpenHandleCount(void) { return kernel::openHandles.load(); }
int32_t KernelReadCount(void) { return kernel::readCalls.load(); }
int32_t KernelWriteCount(void) { return kernel::writeCalls.load(); }

int32_t KernelRegisterMemoryFile(const char* name, const void* data, int32_t size) {
  if (!name || !*name || size < 0) return ERROR_INVALID_REQUEST;
  try {
    std::lock_guard<std::mutex> lock(kernel::memoryFilesMutex);
    if (!data) {
      kernel::memoryFiles.erase(name);
      return SUCCESS;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    kernel::memoryFiles[name] = std::make_shared<const kernel::Bytes>(bytes, bytes + size);
    return SUCCESS;
  } catch (const std::bad_alloc&) {
    return ERROR_NO_MEMORY;
  }
}

void KernelSetDiskSpace(int32_t bytes) { kernel::diskSpace.store(bytes < 0 ? -1 : bytes); }

}  // extern "C"
