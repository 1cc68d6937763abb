// The work of one render, counted before anything is drawn: objects, the
// points of their outlines with every curve counted as the points cairo
// flattens it into, and the bytes of their texts. A drawing that asks for
// more than a render allows is refused as a whole with
// QX_ERROR_TOO_MUCH_WORK, so that a small file cannot hold the renderer for
// minutes or fill the memory with an SVG document.
#include <algorithm>
#include <cstring>

#include "platform/vector/vector_internal.h"

namespace qxvec {
namespace {

// cairo flattens a cubic segment into a few to a few dozen lines, by its
// size on the surface; a curve counts as this many points.
constexpr int64_t kPointsPerCurve = 16;
constexpr int64_t kCurvesPerEllipse = 4;

// The cubic segments of a path: one for every three points typed as curves.
int64_t PathCurves(const VectorPathObject& path) {
  if (path.segmentTypes == nullptr || path.count <= 0) return 0;
  int64_t curvePoints = 0;
  for (int32_t i = 0; i < path.count; ++i)
    curvePoints += path.segmentTypes[i] == VECTOR_SEGMENT_BEZIER || path.segmentTypes[i] == VECTOR_SEGMENT_BEZIER_CLOSE;
  return curvePoints / 3;
}

// The points an object's outline is drawn with.
int64_t OutlinePoints(const ObjectLayout& layout, const void* record) {
  const int64_t count = CountOf(record, layout);
  switch (layout.type) {
    case VECTOR_BEZIER:
      return 1 + count / 3 * kPointsPerCurve;
    case VECTOR_SPLINE:
    case VECTOR_CLOSED_SPLINE:
      return 1 + count * kPointsPerCurve;
    case VECTOR_PATH: {
      const auto& path = *static_cast<const VectorPathObject*>(record);
      return count + PathCurves(path) * (kPointsPerCurve - 3);
    }
    case VECTOR_ELLIPSE:
    case VECTOR_CIRCLE:
    case VECTOR_ARC:
    case VECTOR_PIE:
    case VECTOR_CHORD:
      return 3 + kCurvesPerEllipse * kPointsPerCurve;
    case VECTOR_TEXT:
      return 0;
    case VECTOR_REGION:  // a span costs what a rectangle's corner does
      return static_cast<int64_t>(std::min(static_cast<const VectorRegionObject*>(record)->spans, 1e15));
    case VECTOR_CLIP:  // a rectangle of a clip costs about as much as a point of a path
      return std::max<int64_t>(1, static_cast<const VectorClipObject*>(record)->count);
    case VECTOR_IMAGE:  // its rectangle, and the rectangles of its clip
      return 5 + int64_t{5} * static_cast<const VectorImageObject*>(record)->clipCount;
    default:  // points, lines, rectangles, polylines and polygons: their points
      return layout.countOffset >= 0 ? count : 5;
  }
}

}  // namespace

int32_t CheckRenderWork(Store* store) {
  int64_t objects = 0, points = 0, textBytes = 0;
  for (const auto& layer : store->layers) {
    if (layer->description.visible == 0) continue;
    for (const auto& object : layer->objects) {
      const ObjectLayout& layout = *object->layout;
      ++objects;
      points += OutlinePoints(layout, object->record);
      if (layout.type == VECTOR_TEXT) {
        const char* text = reinterpret_cast<const VectorTextObject*>(object->record)->text;
        if (text != nullptr) textBytes += static_cast<int64_t>(strnlen(text, kMaxTextBytes));
      }
      if (objects > QX_MAX_RENDER_OBJECTS || points > QX_MAX_RENDER_POINTS || textBytes > QX_MAX_RENDER_TEXT)
        return QX_ERROR_TOO_MUCH_WORK;
    }
  }
  return QX_SUCCESS;
}

}  // namespace qxvec
