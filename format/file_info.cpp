#include "format/file_info.h"

#include <cstring>
#include <limits>

namespace pict {

int32_t ImageSize(int32_t bitsPerPixel, int32_t width, int32_t height) {
  if (bitsPerPixel <= 0 || width <= 0 || height <= 0) return 0;
  const int64_t rowBytes = (static_cast<int64_t>(bitsPerPixel) * width + 31) / 32 * 4;
  constexpr int64_t kLargest = std::numeric_limits<int32_t>::max();
  if (rowBytes > kLargest / height) return static_cast<int32_t>(kLargest);
  return static_cast<int32_t>(rowBytes * height);
}

void SetCompression(FileInfo* info, const char* name) {
  const size_t length = std::strlen(name);
  static_assert(sizeof(info->compression) == 20, "the field ends before offset 64");
  const size_t copied = length < sizeof(info->compression) ? length : sizeof(info->compression) - 1;
  std::memcpy(info->compression, name, copied);
  info->compression[copied] = '\0';
}

}  // namespace pict
