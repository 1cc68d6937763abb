// Reading a pixel pattern (the data of BkPixPat, PnPixPat, FillPixPat)
// straight from a picture file, for readers that meet one in their opcodes.
#ifndef PICT_KERNEL_IO_PIXEL_PATTERN_FILE_H
#define PICT_KERNEL_IO_PIXEL_PATTERN_FILE_H

#include <cstdint>

#include "format/pixel_pattern.h"
#include "format/status.h"
#include "kernel_io/kernel_io.h"

namespace pict {

// Reads the pattern that starts at the file's position and leaves the file
// just behind its data (before a version-2 pad byte). The data is read into
// a kernel block that grows as the pattern's structure asks for more, up to
// kMaxPixelPatternBytes. ERROR_FILE_READ for a pattern cut by the end of the
// file, a malformed or oversized one; ERROR_NO_MEMORY when refused a block.
//
// With `pixels`, a pattern of 1 to `pixelLimit` pixels also has its pixels
// (uint32_t 0x00RRGGBB, rows top first) decoded into a new block there and
// `hasPixels` set; for any other pattern the block is left empty.
Status ReadPixelPatternFromFile(int32_t file, PixelPattern& pattern, KernelBlock* pixels = nullptr,
                                int64_t pixelLimit = 0);

}  // namespace pict

#endif
