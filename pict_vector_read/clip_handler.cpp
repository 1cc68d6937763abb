// Clip (0x0001): the region that what is drawn after it is clipped to, until
// the next Clip. It becomes a clip object of the drawing. A clip that holds
// the whole frame clips nothing: before any other clip it adds no object,
// after one it lifts the clip.
#include <cstring>

#include "kernel_io/kernel_io.h"
#include "pict_vector_read/opcode_stream.h"
#include "pict_vector_read/region_rects.h"
#include "pict_vector_read/vector_handlers.h"

namespace pict {
namespace {

bool HoldsFrame(const PictRect& bounds, const PictRect& frame) {
  return bounds.top <= frame.top && bounds.left <= frame.left && bounds.bottom >= frame.bottom &&
         bounds.right >= frame.right;
}

Status AddClip(VectorReader* reader, const VectorClipRect* rects, int32_t count) {
  VectorClipObject clip;
  std::memset(&clip, 0, sizeof clip);
  (void)reader->binding.initObject(&clip);
  clip.header.size = static_cast<int32_t>(sizeof clip);
  clip.header.type = VECTOR_CLIP;
  clip.rects = const_cast<VectorClipRect*>(rects);
  clip.count = count;
  clip.pen = reader->invisiblePen;
  RETURN_IF_FAILED(AddToDrawing(reader, VECTOR_CLIP, &clip));
  reader->clipped = count != VECTOR_CLIP_NONE;
  return kSuccess;
}

VectorClipRect ClipRect(int32_t top, int32_t left, int32_t bottom, int32_t right) {
  return {static_cast<double>(left), static_cast<double>(-top), static_cast<double>(right),
          static_cast<double>(-bottom)};
}

}  // namespace

Status HandleClip(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  uint16_t size = 0;
  PictRect bounds;
  if (!data.ReadU16(size) || !data.ReadRectSigned(bounds)) return kSuccess;
  const bool empty = !(bounds.bottom > bounds.top && bounds.right > bounds.left);
  if (size <= kRegionHeaderBytes || empty) {
    // A rectangle (or a region of no area).
    if (!empty && HoldsFrame(bounds, reader->stream.frame)) {
      return reader->clipped ? AddClip(reader, nullptr, VECTOR_CLIP_NONE) : kSuccess;
    }
    const VectorClipRect rect = ClipRect(bounds.top, bounds.left, bounds.bottom, bounds.right);
    return AddClip(reader, &rect, empty ? 0 : 1);
  }
  RegionRects region;
  RETURN_IF_FAILED(DecodeRegionRects(data, region));
  if (region.count == 0) return AddClip(reader, nullptr, 0);
  KernelBlock block;
  RETURN_IF_FAILED(block.Allocate(region.count * static_cast<int32_t>(sizeof(VectorClipRect))));
  auto* rects = reinterpret_cast<VectorClipRect*>(block.bytes());
  for (int32_t i = 0; i < region.count; ++i) {
    const RegionRect& r = region.at()[i];
    rects[i] = ClipRect(r.top, r.left, r.bottom, r.right);
  }
  return AddClip(reader, rects, region.count);
}

}  // namespace pict
