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

// The pattern's pixels, decoded again from the data that measured it, now
// that its size is known.
Status KeepPixels(std::span<const uint8_t> data, PixelPattern& pattern, KernelBlock& pixels, int64_t pixelLimit) {
  const int64_t count = int64_t{pattern.width} * pattern.height;
  if (count < 1 || count > pixelLimit || count > kMaxPixelPatternPixels) return kSuccess;
  RETURN_IF_FAILED(pixels.Allocate(static_cast<int32_t>(count * static_cast<int64_t>(sizeof(uint32_t)))));
  uint32_t needed = 0;
  PixelPattern again;
  RETURN_IF_FAILED(ParsePixelPattern(
      data, again, needed, std::span<uint32_t>(static_cast<uint32_t*>(pixels.get()), static_cast<size_t>(count))));
  if (!again.hasPixels) {
    pixels.Reset();
    return kSuccess;
  }
  pattern.hasPixels = true;
  return kSuccess;
}

}  // namespace

Status ReadPixelPatternFromFile(int32_t file, PixelPattern& pattern, KernelBlock* pixels, int64_t pixelLimit) {
  if (pixels != nullptr) pixels->Reset();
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
      if (pixels != nullptr) {
        RETURN_IF_FAILED(
            KeepPixels(std::span<const uint8_t>(block.bytes(), pattern.size), pattern, *pixels, pixelLimit));
      }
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
