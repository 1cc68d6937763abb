// Clip objects: a list of rectangles whose union the objects after them are
// drawn in. Their rectangles are deep-copied like the other objects' arrays;
// rendering makes them the context's clip, so that raster, SVG (clipPath)
// and PDF output all clip alike.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/vector/vector_internal.h"

namespace qxvec {
namespace {

const VectorClipObject& AsClip(const void* record) { return *static_cast<const VectorClipObject*>(record); }
VectorClipObject& AsClip(void* record) { return *static_cast<VectorClipObject*>(record); }

bool RectsAreFinite(const VectorClipObject& clip) {
  for (int32_t i = 0; i < clip.count; ++i) {
    const VectorClipRect& r = clip.rects[i];
    if (!std::isfinite(r.x1) || !std::isfinite(r.y1) || !std::isfinite(r.x2) || !std::isfinite(r.y2)) return false;
  }
  return true;
}

}  // namespace

int32_t ValidateClip(const void* record) {
  const VectorClipObject& clip = AsClip(record);
  if (clip.count < VECTOR_CLIP_NONE) return QX_ERROR_BAD_RECORD;
  if (clip.count > VECTOR_CLIP_MAX_RECTS) return QX_ERROR_TOO_LARGE;
  if (clip.count > 0 && (clip.rects == nullptr || !RectsAreFinite(clip))) return QX_ERROR_BAD_RECORD;
  return QX_SUCCESS;
}

int32_t CopyClipArrays(const void* source, void* destination) {
  const VectorClipObject& from = AsClip(source);
  VectorClipObject& to = AsClip(destination);
  to.rects = nullptr;
  if (from.count <= 0 || from.rects == nullptr) return QX_SUCCESS;
  const size_t bytes = static_cast<size_t>(from.count) * sizeof(VectorClipRect);
  to.rects = static_cast<VectorClipRect*>(AllocateBlock(bytes));
  if (to.rects == nullptr) return QX_ERROR_NO_MEMORY;
  std::memcpy(to.rects, from.rects, bytes);
  return QX_SUCCESS;
}

void ReleaseClipArrays(void* record) {
  VectorClipObject& clip = AsClip(record);
  ReleaseBlock(clip.rects);
  clip.rects = nullptr;
}

void ApplyClip(void* cairoContext, const void* record, const ViewMapping& view) {
  auto* cr = static_cast<cairo_t*>(cairoContext);
  const VectorClipObject& clip = AsClip(record);
  if (clip.count == VECTOR_CLIP_NONE) return;
  // The union of the rectangles: each traced the same way round, so that
  // overlapping ones still cover their common part. No rectangle: nothing.
  cairo_new_path(cr);
  for (int32_t i = 0; i < clip.count; ++i) {
    const VectorClipRect& r = clip.rects[i];
    const double x1 = view.X(r.x1), x2 = view.X(r.x2), y1 = view.Y(r.y1), y2 = view.Y(r.y2);
    cairo_rectangle(cr, std::min(x1, x2), std::min(y1, y2), std::fabs(x2 - x1), std::fabs(y2 - y1));
  }
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  cairo_clip(cr);
}

}  // namespace qxvec
