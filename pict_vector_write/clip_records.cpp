// Clip objects as Clip records: the union of the clip's rectangles as one
// region. A clip too large for one region is written as its bounding box; a
// clip of no area as an empty rectangle; the lifted clip as the wide-open
// rectangle.
#include <algorithm>
#include <climits>
#include <cstring>

#include "format/opcodes.h"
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
    rects[i] = MapClipRect(writer, clip.rects[i]);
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

namespace pict {
namespace {
constexpr int16_t kRegionEnd = 0x7FFF;
constexpr int32_t kRegionHeaderBytes = 10;

int16_t Load16(const uint8_t* p) { return static_cast<int16_t>((p[0] << 8) | p[1]); }
void Store16(uint8_t* p, int32_t value) {
  p[0] = static_cast<uint8_t>(value >> 8);
  p[1] = static_cast<uint8_t>(value);
}

}  // namespace

// The region's bytes moved to where the drawing's origin lies in the
// picture: every v by the same amount, every h by the same amount.
Status WriteRegion(VectorWriter& writer, const VectorRegionObject& region) {
  if (!region.data || region.bytes < kRegionHeaderBytes || region.brush.style == VECTOR_BRUSH_HOLLOW) return kSuccess;
  const int32_t bytes = region.bytes & ~1;
  if (bytes > 0x7FFE || kOpcodeBytes + bytes > kWorkBufferSize) return kSuccess;  // no record holds it
  const PicturePoint origin = MapPoint(writer, region.origin);
  KernelBlock block;
  RETURN_IF_FAILED(block.Allocate(bytes));
  uint8_t* data = block.bytes();
  std::memcpy(data, region.data, static_cast<size_t>(bytes));
  Store16(data, bytes);
  for (int i = 0; i < 4; ++i) Store16(data + 2 + 2 * i, Load16(data + 2 + 2 * i) + (i % 2 == 0 ? origin.v : origin.h));
  bool atLineStart = true;
  for (int32_t at = kRegionHeaderBytes; at + 1 < bytes; at += 2) {
    const int16_t value = Load16(data + at);
    if (value == kRegionEnd) {
      atLineStart = true;
      continue;
    }
    Store16(data + at, value + (atLineStart ? origin.v : origin.h));
    atLineStart = false;
  }
  const bool inverts = region.brush.style == VECTOR_BRUSH_INVERT;
  if (inverts && region.brush.mode == VECTOR_MODE_HILITE) {
    RETURN_IF_FAILED(WriteHiliteColour(writer, region.brush.hiliteColour));
    RETURN_IF_FAILED(AppendRecord(writer, 2, [](BigEndianWriter& out) { return out.PutU16(kOpHiliteMode); }));
  }
  if (!inverts) {
    RETURN_IF_FAILED(WriteBrushColor(writer, region.brush));
    RETURN_IF_FAILED(WritePenModeRecord(writer, region.brush.mode, region.brush.opColour));
  }
  // A mode of its own paints (fills always copy).
  const uint16_t verb = inverts ? kOpInvertRgn : region.brush.mode != VECTOR_MODE_COPY ? kOpPaintRgn : kOpFillRgn;
  return AppendRecord(writer, kOpcodeBytes + bytes, [&](BigEndianWriter& out) {
    return out.PutU16(verb) && out.PutBytes(data, static_cast<size_t>(bytes));
  });
}

}  // namespace pict
