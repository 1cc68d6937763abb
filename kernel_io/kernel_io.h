// The filter's view of the imaging kernel: file reads and writes that turn
// short transfers into status codes, and small guards that release kernel
// blocks and files on every exit.
#ifndef PICT_KERNEL_IO_KERNEL_IO_H
#define PICT_KERNEL_IO_KERNEL_IO_H

#include <cstddef>
#include <cstdint>
#include <utility>

#include "format/status.h"
#include "platform/kernel/kernel.h"

namespace pict {

// Reads exactly n bytes; fewer is ERROR_FILE_READ.
Status ReadExact(int32_t file, void* buffer, int32_t n);
// Writes exactly n bytes; fewer is ERROR_FILE_WRITE.
Status WriteExact(int32_t file, const void* buffer, int32_t n);
// Absolute and relative seeks; a refused seek is ERROR_FILE_READ.
Status SeekTo(int32_t file, int32_t offset);
Status SeekBy(int32_t file, int32_t delta);
// The file's position, or a negative value when the kernel cannot tell.
int32_t FilePosition(int32_t file);
// The file's size, the position left where it was. A file that reaches past
// the largest 32-bit position (2 GiB) counts as INT32_MAX bytes, all that
// its positions can reach; negative when the kernel cannot tell at all.
int32_t FileSize(int32_t file);

// A block from KernelAlloc, freed when the guard goes.
class KernelBlock {
 public:
  KernelBlock() = default;
  explicit KernelBlock(int32_t size) : block_(size >= 0 ? KernelAlloc(size) : nullptr), size_(block_ ? size : 0) {}
  KernelBlock(const KernelBlock&) = delete;
  KernelBlock& operator=(const KernelBlock&) = delete;
  KernelBlock(KernelBlock&& other) noexcept
      : block_(std::exchange(other.block_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  KernelBlock& operator=(KernelBlock&& other) noexcept {
    if (this != &other) {
      Reset();
      block_ = std::exchange(other.block_, nullptr);
      size_ = std::exchange(other.size_, 0);
    }
    return *this;
  }
  ~KernelBlock() { Reset(); }

  // Frees what the guard holds and takes a new block; ERROR_NO_MEMORY when
  // refused.
  Status Allocate(int32_t size) {
    Reset();
    const Status refused = Failure(ERROR_NO_MEMORY, StatusReason::kNoMemoryForBlock).WithValue(size);
    if (size < 0) return refused;
    block_ = KernelAlloc(size);
    if (!block_) return refused;
    size_ = size;
    return kSuccess;
  }
  void Reset() {
    if (block_) KernelFree(block_);
    block_ = nullptr;
    size_ = 0;
  }
  void* Release() {
    size_ = 0;
    return std::exchange(block_, nullptr);
  }

  bool valid() const { return block_ != nullptr; }
  uint8_t* bytes() const { return static_cast<uint8_t*>(block_); }
  void* get() const { return block_; }
  int32_t size() const { return size_; }

 private:
  void* block_ = nullptr;
  int32_t size_ = 0;
};

// A file that the filter opened itself, closed when the guard goes. Handles
// that the host passes in are never put in one.
class KernelFile {
 public:
  KernelFile() = default;
  explicit KernelFile(int32_t handle) : handle_(handle) {}
  KernelFile(const KernelFile&) = delete;
  KernelFile& operator=(const KernelFile&) = delete;
  ~KernelFile() { Close(); }

  bool Open(const char* name, int32_t flags, int32_t permission) {
    Close();
    handle_ = KernelFileOpen(name, flags, permission);
    return handle_ >= 0;
  }
  void Close() {
    if (handle_ >= 0) KernelFileClose(handle_);
    handle_ = -1;
  }
  bool valid() const { return handle_ >= 0; }
  int32_t handle() const { return handle_; }

 private:
  int32_t handle_ = -1;
};

}  // namespace pict

#endif
