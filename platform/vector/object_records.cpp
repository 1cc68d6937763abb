// Object record layouts and their deep copies: the library keeps and hands
// out records whose arrays (points, segment types, text) it owns.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "platform/vector/vector_internal.h"

namespace qxvec {
namespace {

std::atomic<int32_t> liveAllocations{0};

// One row per type; the arrays are found by offset, so that copying,
// releasing and validating are written once for every type.
constexpr ObjectLayout kLayouts[] = {
    {VECTOR_POINT, sizeof(VectorPointObject), -1, -1, -1, -1, offsetof(VectorPointObject, pen), -1, false},
    {VECTOR_LINE, sizeof(VectorLineObject), -1, -1, -1, -1, offsetof(VectorLineObject, pen), -1, false},
    {VECTOR_RECTANGLE, sizeof(VectorRectObject), -1, -1, -1, -1, offsetof(VectorRectObject, pen),
     offsetof(VectorRectObject, brush), true},
    {VECTOR_POLYLINE, sizeof(VectorPolylineObject), offsetof(VectorPolylineObject, points),
     offsetof(VectorPolylineObject, count), -1, -1, offsetof(VectorPolylineObject, pen), -1, false},
    {VECTOR_BEZIER, sizeof(VectorPolylineObject), offsetof(VectorPolylineObject, points),
     offsetof(VectorPolylineObject, count), -1, -1, offsetof(VectorPolylineObject, pen), -1, false},
    {VECTOR_POLYGON, sizeof(VectorPolygonObject), offsetof(VectorPolygonObject, points),
     offsetof(VectorPolygonObject, count), -1, -1, offsetof(VectorPolygonObject, pen),
     offsetof(VectorPolygonObject, brush), true},
    {VECTOR_ELLIPSE, sizeof(VectorEllipseObject), -1, -1, -1, -1, offsetof(VectorEllipseObject, pen),
     offsetof(VectorEllipseObject, brush), true},
    {VECTOR_CIRCLE, sizeof(VectorEllipseObject), -1, -1, -1, -1, offsetof(VectorEllipseObject, pen),
     offsetof(VectorEllipseObject, brush), true},
    {VECTOR_ARC, sizeof(VectorArcObject), -1, -1, -1, -1, offsetof(VectorArcObject, pen), -1, false},
    {VECTOR_ELLIPTIC_ARC, sizeof(VectorClosedArcObject), -1, -1, -1, -1, offsetof(VectorClosedArcObject, pen),
     offsetof(VectorClosedArcObject, brush), false},
    {VECTOR_PIE, sizeof(VectorClosedArcObject), -1, -1, -1, -1, offsetof(VectorClosedArcObject, pen),
     offsetof(VectorClosedArcObject, brush), true},
    {VECTOR_CHORD, sizeof(VectorClosedArcObject), -1, -1, -1, -1, offsetof(VectorClosedArcObject, pen),
     offsetof(VectorClosedArcObject, brush), true},
    {VECTOR_ROUND_RECT, sizeof(VectorRoundRectObject), -1, -1, -1, -1, offsetof(VectorRoundRectObject, pen),
     offsetof(VectorRoundRectObject, brush), true},
    {VECTOR_PATH, sizeof(VectorPathObject), offsetof(VectorPathObject, points), offsetof(VectorPathObject, count),
     offsetof(VectorPathObject, segmentTypes), -1, offsetof(VectorPathObject, pen), offsetof(VectorPathObject, brush),
     true},
    {VECTOR_TEXT, sizeof(VectorTextObject), -1, -1, -1, offsetof(VectorTextObject, text),
     offsetof(VectorTextObject, pen), offsetof(VectorTextObject, brush), false},
    {VECTOR_SPLINE, sizeof(VectorSplineObject), offsetof(VectorSplineObject, points),
     offsetof(VectorSplineObject, count), -1, -1, offsetof(VectorSplineObject, pen),
     offsetof(VectorSplineObject, brush), false},
    {VECTOR_CLOSED_SPLINE, sizeof(VectorSplineObject), offsetof(VectorSplineObject, points),
     offsetof(VectorSplineObject, count), -1, -1, offsetof(VectorSplineObject, pen),
     offsetof(VectorSplineObject, brush), true},
    {VECTOR_IMAGE, sizeof(VectorImageObject), -1, -1, -1, -1, offsetof(VectorImageObject, pen), -1, false, true},
    {VECTOR_CLIP, sizeof(VectorClipObject), -1, -1, -1, -1, offsetof(VectorClipObject, pen), -1, false, false, true},
    {VECTOR_REGION, sizeof(VectorRegionObject), -1, -1, -1, -1, offsetof(VectorRegionObject, pen),
     offsetof(VectorRegionObject, brush), true, false, false, true},
};

template <typename T>
T LoadField(const void* record, int32_t offset) {
  T value;
  std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
  return value;
}

template <typename T>
void StoreField(void* record, int32_t offset, T value) {
  std::memcpy(static_cast<uint8_t*>(record) + offset, &value, sizeof value);
}

}  // namespace

void* AllocateBlock(size_t bytes) {
  void* block = std::malloc(bytes == 0 ? 1 : bytes);
  if (block != nullptr) liveAllocations.fetch_add(1);
  return block;
}

void ReleaseBlock(void* block) {
  if (block == nullptr) return;
  std::free(block);
  liveAllocations.fetch_sub(1);
}

void CountRecord(int delta) { liveAllocations.fetch_add(delta); }

const ObjectLayout* FindLayout(int32_t type) {
  for (const ObjectLayout& layout : kLayouts) {
    if (layout.type == type) return &layout;
  }
  return nullptr;
}

bool SameLayout(int32_t a, int32_t b) {
  const ObjectLayout* first = FindLayout(a);
  const ObjectLayout* second = FindLayout(b);
  if (first == nullptr || second == nullptr) return false;
  return first->size == second->size && first->pointsOffset == second->pointsOffset &&
         first->segmentsOffset == second->segmentsOffset && first->textOffset == second->textOffset &&
         first->penOffset == second->penOffset && first->brushOffset == second->brushOffset;
}

VectorPoint* PointsOf(void* record, const ObjectLayout& layout) {
  if (layout.pointsOffset < 0) return nullptr;
  return LoadField<VectorPoint*>(record, layout.pointsOffset);
}

int32_t CountOf(const void* record, const ObjectLayout& layout) {
  if (layout.countOffset < 0) return 0;
  return LoadField<int32_t>(record, layout.countOffset);
}

const VectorPen* PenOf(const void* record, const ObjectLayout& layout) {
  return reinterpret_cast<const VectorPen*>(static_cast<const uint8_t*>(record) + layout.penOffset);
}

const VectorBrush* BrushOf(const void* record, const ObjectLayout& layout) {
  if (layout.brushOffset < 0) return nullptr;
  return reinterpret_cast<const VectorBrush*>(static_cast<const uint8_t*>(record) + layout.brushOffset);
}

namespace {

VectorBrush* PixelPatternBrush(const ObjectLayout& layout, void* record) {
  if (layout.brushOffset < 0) return nullptr;
  auto* brush = reinterpret_cast<VectorBrush*>(static_cast<uint8_t*>(record) + layout.brushOffset);
  return brush->style == VECTOR_BRUSH_PIXEL_PATTERN ? brush : nullptr;
}

// Every record has a pen; its pixel fields count only with the style bit.
VectorPen* PixelPatternPen(const ObjectLayout& layout, void* record) {
  auto* pen = reinterpret_cast<VectorPen*>(static_cast<uint8_t*>(record) + layout.penOffset);
  return (pen->style & VECTOR_PEN_PIXEL_PATTERN) != 0 ? pen : nullptr;
}

int32_t ValidatePixelPattern(int64_t width, int64_t height, const COLORREF* pixels) {
  if (width < 1 || height < 1 || pixels == nullptr) return QX_ERROR_BAD_RECORD;
  if (width * height > VECTOR_PIXEL_PATTERN_MAX_PIXELS) return QX_ERROR_TOO_LARGE;
  return QX_SUCCESS;
}

// The pixel patterns of a copy's pen and brush: the library's own block for
// each (shared through the shelf when one is given). A record whose pattern
// has no pixels (one that was never valid) draws its colour.
int32_t CopyPixelPatterns(const ObjectLayout& layout, const void* source, void* destination, PatternShelf* shelf) {
  if (VectorBrush* brush = PixelPatternBrush(layout, destination)) {
    const COLORREF* from = PixelPatternBrush(layout, const_cast<void*>(source))->pixels;
    if (from == nullptr) {
      brush->style = VECTOR_BRUSH_SOLID;
    } else {
      brush->pixels = KeepPatternPixels(shelf, from, brush->pixelWidth, brush->pixelHeight);
      if (brush->pixels == nullptr) return QX_ERROR_NO_MEMORY;
    }
  }
  if (VectorPen* pen = PixelPatternPen(layout, destination)) {
    const COLORREF* from = PixelPatternPen(layout, const_cast<void*>(source))->pixels;
    if (from == nullptr) {
      pen->style &= ~VECTOR_PEN_PIXEL_PATTERN;
    } else {
      pen->pixels = KeepPatternPixels(shelf, from, pen->pixelWidth, pen->pixelHeight);
      if (pen->pixels == nullptr) return QX_ERROR_NO_MEMORY;
    }
  }
  return QX_SUCCESS;
}

}  // namespace

int32_t ValidateRecord(const ObjectLayout& layout, const void* record) {
  if (const VectorBrush* brush = PixelPatternBrush(layout, const_cast<void*>(record))) {
    const int32_t valid = ValidatePixelPattern(brush->pixelWidth, brush->pixelHeight, brush->pixels);
    if (valid != QX_SUCCESS) return valid;
  }
  if (const VectorPen* pen = PixelPatternPen(layout, const_cast<void*>(record))) {
    const int32_t valid = ValidatePixelPattern(pen->pixelWidth, pen->pixelHeight, pen->pixels);
    if (valid != QX_SUCCESS) return valid;
  }
  if (layout.image) return ValidateImage(record);
  if (layout.clip) return ValidateClip(record);
  if (layout.region) return ValidateRegion(const_cast<void*>(record));
  if (layout.pointsOffset >= 0) {
    const int32_t count = CountOf(record, layout);
    if (count < 0) return QX_ERROR_BAD_RECORD;
    if (count > kMaxPoints) return QX_ERROR_TOO_LARGE;
    if (count > 0 && LoadField<const VectorPoint*>(record, layout.pointsOffset) == nullptr) return QX_ERROR_BAD_RECORD;
    if (count > 0 && layout.segmentsOffset >= 0 && LoadField<const uint8_t*>(record, layout.segmentsOffset) == nullptr)
      return QX_ERROR_BAD_RECORD;
  }
  if (layout.textOffset >= 0) {
    const char* text = LoadField<const char*>(record, layout.textOffset);
    if (text != nullptr && strnlen(text, kMaxTextBytes + 1) > kMaxTextBytes) return QX_ERROR_TOO_LARGE;
  }
  return QX_SUCCESS;
}

void ReleaseRecordArrays(const ObjectLayout& layout, void* record) {
  if (VectorBrush* brush = PixelPatternBrush(layout, record)) {
    ReleasePatternPixels(brush->pixels);
    brush->pixels = nullptr;
  }
  if (VectorPen* pen = PixelPatternPen(layout, record)) {
    ReleasePatternPixels(pen->pixels);
    pen->pixels = nullptr;
  }
  if (layout.image) ReleaseImageArrays(record);
  if (layout.clip) ReleaseClipArrays(record);
  if (layout.region) ReleaseRegionArrays(record);
  if (layout.pointsOffset >= 0) {
    ReleaseBlock(LoadField<void*>(record, layout.pointsOffset));
    StoreField<void*>(record, layout.pointsOffset, nullptr);
  }
  if (layout.segmentsOffset >= 0) {
    ReleaseBlock(LoadField<void*>(record, layout.segmentsOffset));
    StoreField<void*>(record, layout.segmentsOffset, nullptr);
  }
  if (layout.textOffset >= 0) {
    ReleaseBlock(LoadField<void*>(record, layout.textOffset));
    StoreField<void*>(record, layout.textOffset, nullptr);
  }
}

int32_t DeepCopyRecordArrays(const ObjectLayout& layout, const void* source, void* destination);

int32_t DeepCopyRecord(const ObjectLayout& layout, const void* source, void* destination, PatternShelf* shelf) {
  const int32_t copied = DeepCopyRecordArrays(layout, source, destination);
  if (copied != QX_SUCCESS) return copied;
  const int32_t patterns = CopyPixelPatterns(layout, source, destination, shelf);
  if (patterns != QX_SUCCESS) ReleaseRecordArrays(layout, destination);
  return patterns;
}

int32_t DeepCopyRecordArrays(const ObjectLayout& layout, const void* source, void* destination) {
  std::memmove(destination, source, layout.size);
  // The patterns' pixels are the source's until CopyPixelPatterns copies them.
  if (VectorBrush* brush = PixelPatternBrush(layout, destination)) brush->pixels = nullptr;
  if (VectorPen* pen = PixelPatternPen(layout, destination)) pen->pixels = nullptr;
  // The source's pointers must not survive in the copy, even on failure.
  if (layout.pointsOffset >= 0) StoreField<void*>(destination, layout.pointsOffset, nullptr);
  if (layout.segmentsOffset >= 0) StoreField<void*>(destination, layout.segmentsOffset, nullptr);
  if (layout.textOffset >= 0) StoreField<void*>(destination, layout.textOffset, nullptr);
  if (layout.image) return CopyImageArrays(source, destination);
  if (layout.clip) return CopyClipArrays(source, destination);
  if (layout.region) return CopyRegionArrays(source, destination);

  if (layout.pointsOffset >= 0) {
    const int32_t count = CountOf(source, layout);
    if (count > 0) {
      const size_t bytes = static_cast<size_t>(count) * sizeof(VectorPoint);
      void* points = AllocateBlock(bytes);
      if (points == nullptr) return QX_ERROR_NO_MEMORY;
      std::memcpy(points, LoadField<const void*>(source, layout.pointsOffset), bytes);
      StoreField<void*>(destination, layout.pointsOffset, points);
      if (layout.segmentsOffset >= 0) {
        void* types = AllocateBlock(static_cast<size_t>(count));
        if (types == nullptr) {
          ReleaseRecordArrays(layout, destination);
          return QX_ERROR_NO_MEMORY;
        }
        std::memcpy(types, LoadField<const void*>(source, layout.segmentsOffset), static_cast<size_t>(count));
        StoreField<void*>(destination, layout.segmentsOffset, types);
      }
    } else {
      StoreField<int32_t>(destination, layout.countOffset, 0);
    }
  }
  if (layout.textOffset >= 0) {
    const char* text = LoadField<const char*>(source, layout.textOffset);
    const size_t length = text == nullptr ? 0 : strnlen(text, kMaxTextBytes);
    char* copy = static_cast<char*>(AllocateBlock(length + 1));
    if (copy == nullptr) {
      ReleaseRecordArrays(layout, destination);
      return QX_ERROR_NO_MEMORY;
    }
    if (length > 0) std::memcpy(copy, text, length);
    copy[length] = '\0';
    StoreField<char*>(destination, layout.textOffset, copy);
  }
  return QX_SUCCESS;
}

}  // namespace qxvec

extern "C" QXVEC_API int32_t Qx_VecLiveAllocationCount(void) { return qxvec::liveAllocations.load(); }
