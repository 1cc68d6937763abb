#include "kernel_io/pixel_pattern_file.h"

#include <algorithm>
#include <span>

#include "format/limits.h"
#include "kernel_io/kernel_io.h"

namespace pict {
namespace {

// Most patterns (8 by 8 pixels, a colour table of up to 256 entries) fit in
// the first read.
constexpr int32_t kFirstReadSize = 4096;

}  // namespace

Status ReadPixelPatternFromFile(int32_t file, PixelPattern& pattern) {
  const int32_t start = FilePosition(file);
  if (start < 0) return ERROR_FILE_READ;
  KernelBlock block;
  int32_t held = 0;  // bytes of the pattern read so far
  int32_t want = kFirstReadSize;
  for (;;) {
    KernelBlock larger;
    RETURN_IF_FAILED(larger.Allocate(want));
    if (held > 0) std::copy_n(block.bytes(), held, larger.bytes());
    block = std::move(larger);
    const int32_t got = KernelFileRead(file, block.bytes() + held, want - held);
    if (got < 0) return ERROR_FILE_READ;
    held += got;
    uint32_t needed = 0;
    const Status parsed =
        ParsePixelPattern(std::span<const uint8_t>(block.bytes(), static_cast<size_t>(held)), pattern, needed);
    if (parsed.ok()) {
      if (pattern.size > static_cast<uint32_t>(INT32_MAX - start)) return ERROR_FILE_READ;
      return SeekTo(file, start + static_cast<int32_t>(pattern.size));
    }
    // Cut short by the end of the file, malformed, or larger than any pattern.
    if (held < want || needed <= static_cast<uint32_t>(held) || needed > uint32_t{kMaxPixelPatternBytes})
      return ERROR_FILE_READ;
    want = static_cast<int32_t>(std::min<uint32_t>(std::max<uint32_t>(needed, 2u * static_cast<uint32_t>(want)),
                                                   uint32_t{kMaxPixelPatternBytes}));
  }
}

}  // namespace pict
