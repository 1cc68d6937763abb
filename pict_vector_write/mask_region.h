// The mask region of a bit-map record, encoded from rectangles: QuickDraw's
// region format (size, bounding box, then for each v where the inversion
// points change, v, the h values and 0x7FFF; 0x7FFF at the end). A single
// rectangle is a region of 10 bytes.
#ifndef PICT_VECTOR_WRITE_MASK_REGION_H
#define PICT_VECTOR_WRITE_MASK_REGION_H

#include <cstdint>

#include "format/status.h"

namespace pict {

// A rectangle in picture coordinates: rows top to bottom - 1, columns left
// to right - 1.
struct MaskRect {
  int32_t top, left, bottom, right;
};

// Called with each encoded region; its bytes live until the call returns.
using MaskRegionSink = Status (*)(const uint8_t* region, int32_t size, void* user);

// Largest region written: a size that QuickDraw's signed 16-bit rgnSize
// holds and that fits the writer's work buffer.
inline constexpr int32_t kMaxMaskRegionBytes = 32000;
// Rectangles that one band may look at in all, summed over the bands: past
// it a clip of overlapping rectangles is refused (ERROR_INVALID_REQUEST)
// rather than held for minutes.
inline constexpr int64_t kMaxMaskBandWork = int64_t{1} << 24;

// Encodes the union of `rects` (empty ones ignored) as regions of at most
// `maxBytes` bytes each (at least 64), whose union is that of the
// rectangles: one region when it fits, else pieces of whole bands (and of a
// band's spans when one band alone does not fit). Calls `sink` for each in
// order from the top; an empty union calls it never. The first failure of
// the sink is returned unchanged; ERROR_NO_MEMORY.
Status EncodeMaskRegions(const MaskRect* rects, int32_t count, int32_t maxBytes, MaskRegionSink sink, void* user);

}  // namespace pict

#endif
