#include "kernel_io/kernel_io.h"

namespace pict {

Status ReadExact(int32_t file, void* buffer, int32_t n) {
  if (n <= 0) return kSuccess;
  return KernelFileRead(file, buffer, n) == n ? kSuccess : Status(ERROR_FILE_READ);
}

Status WriteExact(int32_t file, const void* buffer, int32_t n) {
  if (n <= 0) return kSuccess;
  if (KernelFileWrite(file, buffer, n) == n) return kSuccess;
  return Failure(ERROR_FILE_WRITE, StatusReason::kWriteFailed).AtByte(FilePosition(file));
}

Status SeekTo(int32_t file, int32_t offset) {
  if (offset < 0) return ERROR_FILE_READ;
  return KernelFileSeek(file, offset, KERNEL_SEEK_START) == offset ? kSuccess : Status(ERROR_FILE_READ);
}

Status SeekBy(int32_t file, int32_t delta) {
  return KernelFileSeek(file, delta, KERNEL_SEEK_CURRENT) >= 0 ? kSuccess : Status(ERROR_FILE_READ);
}

int32_t FilePosition(int32_t file) { return KernelFileSeek(file, 0, KERNEL_SEEK_CURRENT); }

int32_t FileSize(int32_t file) {
  const int32_t position = FilePosition(file);
  if (position < 0) return -1;
  const int32_t end = KernelFileSeek(file, 0, KERNEL_SEEK_END);
  // The end seek is refused (and the position kept) only for an end beyond
  // 2^31 - 1, the handle being valid.
  if (end < 0) return INT32_MAX;
  return KernelFileSeek(file, position, KERNEL_SEEK_START) == position ? end : -1;
}

}  // namespace pict
