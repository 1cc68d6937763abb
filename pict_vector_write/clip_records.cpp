// Clip objects as Clip records: the union of the clip's rectangles as one
// region. A clip too large for one region is written as its bounding box; a
// clip of no area as an empty rectangle; the lifted clip as the wide-open
// rectangle.
#include <algorithm>
#include <climits>
#include <cstring>

#include "format/picture_format.h"
#include "kernel_io/kernel_io.h"
#include "pict_vector_write/mask_region.h"
#include "pict_vector_write/vector_writer.h"

namespace pict {
namespace {

constexpr int32_t kOpcodeBytes = 2;

Status WriteRectangleClip(VectorWriter& writer, const PictRect& rect) {
  return AppendRecord(writer, kRectClipSize, [&](BigEndianWriter& out) { return PutRectClip(out, rect); });
}

struct RegionCapture {
  VectorWriter* writer;
  int32_t regions = 0;
  Status first = kSuccess;
};

}  // namespace

Status WriteClip(VectorWriter& writer, const VectorClipObject& clip) {
  if (clip.count == VECTOR_CLIP_NONE || (clip.count > 0 && !clip.rects)) {
    return WriteRectangleClip(writer, PictRect{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX});
  }
  if (clip.count <= 0) return WriteRectangleClip(writer, PictRect{0, 0, 0, 0});
  KernelBlock block;
  RETURN_IF_FAILED(block.Allocate(clip.count * static_cast<int32_t>(sizeof(MaskRect))));
  auto* rects = reinterpret_cast<MaskRect*>(block.bytes());
  MaskRect bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t i = 0; i < clip.count; ++i) {
    const VectorClipRect& r = clip.rects[i];
    VectorPoint corner{};
    corner.x = r.x1;
    corner.y = r.y1;
    const PicturePoint a = MapPoint(writer, corner);
    corner.x = r.x2;
    corner.y = r.y2;
    const PicturePoint b = MapPoint(writer, corner);
    rects[i] = {std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
    if (rects[i].bottom > rects[i].top && rects[i].right > rects[i].left) {
      bounds = {std::min(bounds.top, rects[i].top), std::min(bounds.left, rects[i].left),
                std::max(bounds.bottom, rects[i].bottom), std::max(bounds.right, rects[i].right)};
    }
  }
  if (bounds.top >= bounds.bottom) return WriteRectangleClip(writer, PictRect{0, 0, 0, 0});
  const PictRect box{static_cast<int16_t>(bounds.top), static_cast<int16_t>(bounds.left),
                     static_cast<int16_t>(bounds.bottom), static_cast<int16_t>(bounds.right)};
  if (clip.count == 1) return WriteRectangleClip(writer, box);
  // The region in one piece, or the bounding box when it takes several.
  RegionCapture capture{&writer};
  RETURN_IF_FAILED(EncodeMaskRegions(
      rects, clip.count, kMaxMaskRegionBytes,
      [](const uint8_t*, int32_t, void* user) -> Status {
        ++static_cast<RegionCapture*>(user)->regions;
        return kSuccess;
      },
      &capture));
  if (capture.regions != 1) return WriteRectangleClip(writer, box);
  return EncodeMaskRegions(
      rects, clip.count, kMaxMaskRegionBytes,
      [](const uint8_t* region, int32_t size, void* user) -> Status {
        VectorWriter& w = *static_cast<RegionCapture*>(user)->writer;
        // Version-2 opcodes start at even offsets.
        const int32_t padded = size + (size % 2);
        return AppendRecord(w, kOpcodeBytes + padded, [&](BigEndianWriter& out) {
          if (!out.PutU16(kOpClipRgn) || !out.PutBytes(region, static_cast<size_t>(size))) return false;
          return size % 2 == 0 || out.PutU8(0);
        });
      },
      &capture);
}

}  // namespace pict
