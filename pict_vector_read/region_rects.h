// QuickDraw regions decoded into rectangles, band by band: for the region
// shapes (paintRgn, frameRgn ...) and for the mask region of a bit map.
#ifndef PICT_VECTOR_READ_REGION_RECTS_H
#define PICT_VECTOR_READ_REGION_RECTS_H

#include <cstddef>
#include <cstdint>

#include "format/big_endian.h"
#include "format/status.h"
#include "kernel_io/kernel_io.h"

namespace pict {

// A region's size and bounding box, before its scan-line data.
inline constexpr size_t kRegionHeaderBytes = 10;
// Rectangles of one region: a region's spans can multiply into far more
// rectangles than its bytes; past this many the rest is not drawn.
inline constexpr int32_t kMaxRegionRectangles = 16384;

// A rectangle of a region, in picture coordinates; a band is a run of
// rectangles of the same rows, left to right.
struct RegionRect {
  int32_t top, left, bottom, right;
};

// The region's rectangles, band by band, in a block of the reader's own.
struct RegionRects {
  KernelBlock block;
  int32_t count = 0;
  RegionRect* at() { return reinterpret_cast<RegionRect*>(block.bytes()); }
  const RegionRect* at() const { return reinterpret_cast<const RegionRect*>(block.bytes()); }
};

// The rectangles of a region's scan-line data (`scanLines` starts behind the
// size and bounding box): a list of lines, each a v and the h values where
// the region's rows begin to differ from the rows above, ended by 0x7FFF;
// the list ends with 0x7FFF too. Data that breaks off or runs out of order
// ends the region there. ERROR_NO_MEMORY when the memory is refused.
Status DecodeRegionRects(const BigEndianReader& scanLines, RegionRects& rects);

}  // namespace pict

#endif
