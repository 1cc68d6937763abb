#include "kernel_io/kernel_io.h"

namespace pict {

Status ReadExact(int32_t file, void* buffer, int32_t n) {
  if (n <= 0) return kSuccess;
  return KernelFileRead(file, buffer, n) == n ? kSuccess : Status(ERROR_FILE_READ);
}

Status WriteExact(int32_t file, const void* buffer, int32_t n) {
  if (n <= 0) return kSuccess;
  return KernelFileWrite(file, buffer, n) == n ? kSuccess : Status(ERROR_FILE_WRITE);
}

Status SeekTo(int32_t file, int32_t offset) {
  if (offset < 0) return ERROR_FILE_READ;
  return KernelFileSeek(file, offset, KERNEL_SEEK_START) == offset ? kSuccess : Status(ERROR_FILE_READ);
}

Status SeekBy(int32_t file, int32_t delta) {
  return KernelFileSeek(file, delta, KERNEL_SEEK_CURRENT) >= 0 ? kSuccess : Status(ERROR_FILE_READ);
}

int32_t FilePosition(int32_t file) { return KernelFileSeek(file, 0, KERNEL_SEEK_CURRENT); }

}  // namespace pict
