// Curves and paths, which pictures cannot hold, flattened into lines and
// polygons: cubic Bézier segments in eleven steps of the parameter, and point
// lists with segment types walked figure by figure.
#include <cstdint>

#include "kernel_io/kernel_io.h"
#include "pict_vector_write/vector_writer.h"

namespace pict {
namespace {

// The parameter runs from 0 in steps of 0.1 while it is at most 1: eleven
// values, the last 0.9999999999999999, so a curve ends a hair short of its
// end point.
constexpr double kParameterStep = 0.1;

enum class SegmentKind { kMove, kLine, kBezier, kUnknown };

SegmentKind KindOf(uint8_t type) {
  switch (type) {
    case VECTOR_SEGMENT_MOVE:
    case VECTOR_SEGMENT_MOVE_CLOSE:
      return SegmentKind::kMove;
    case VECTOR_SEGMENT_LINE:
    case VECTOR_SEGMENT_LINE_CLOSE:
      return SegmentKind::kLine;
    case VECTOR_SEGMENT_BEZIER:
    case VECTOR_SEGMENT_BEZIER_CLOSE:
      return SegmentKind::kBezier;
    default:
      return SegmentKind::kUnknown;
  }
}

VectorPoint PlanePoint(double x, double y) { return VectorPoint{x, y, 0.0, {}}; }

// The points of the figure being gathered, with the room that the list's
// length allows: at most eleven per point of the list.
struct Figure {
  VectorPoint* points = nullptr;
  int32_t capacity = 0;
  int32_t size = 0;

  bool Append(const VectorPoint& point) {
    if (size >= capacity) return false;
    points[size++] = point;
    return true;
  }
};

Status FlushFigure(VectorWriter& writer, Figure& figure, const VectorPen& pen, const VectorBrush* brush, bool filled) {
  const int32_t size = figure.size;
  figure.size = 0;
  if (!filled) return WritePolyline(writer, figure.points, size, pen);
  VectorBrush hollow{};
  hollow.size = sizeof hollow;
  hollow.style = VECTOR_BRUSH_HOLLOW;
  return WritePolygon(writer, figure.points, size, pen, brush ? *brush : hollow);
}

}  // namespace

Status FlattenBezier(VectorWriter&, const VectorPoint* segment, VectorPoint* output) {
  const VectorPoint& p0 = segment[0];
  const VectorPoint& p1 = segment[1];
  const VectorPoint& p2 = segment[2];
  const VectorPoint& p3 = segment[3];
  double s = 0.0;
  for (int32_t k = 0; k < kBezierSteps; ++k, s += kParameterStep) {
    const double u = 1.0 - s;
    const double b0 = u * u * u;
    const double b1 = 3.0 * u * u * s;
    const double b2 = 3.0 * u * s * s;
    const double b3 = s * s * s;
    output[k] =
        PlanePoint(b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x, b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y);
  }
  return kSuccess;
}

// A segment that has no point before it (a list that does not start with a
// move) starts its figure at its own point; a Bézier segment without its
// three points ends the walk; unknown segment types are stepped past.
Status WritePath(VectorWriter& writer, const VectorPolyPoint& list, const VectorPen& pen, const VectorBrush* brush,
                 bool filled) {
  const int32_t count = list.points && list.segmentTypes && list.count > 0 ? list.count : 0;
  if (count == 0) return kSuccess;
  if (count > kMaxPathPoints) return ERROR_NO_MEMORY;
  const int64_t gatheredBytes = static_cast<int64_t>(count) * kBezierSteps * static_cast<int64_t>(sizeof(VectorPoint));
  KernelBlock gathered;
  KernelBlock segment;
  RETURN_IF_FAILED(gathered.Allocate(static_cast<int32_t>(gatheredBytes)));
  RETURN_IF_FAILED(segment.Allocate(kBezierSteps * sizeof(VectorPoint)));
  Figure figure{reinterpret_cast<VectorPoint*>(gathered.bytes()), count * kBezierSteps, 0};
  auto* flattened = reinterpret_cast<VectorPoint*>(segment.bytes());

  const VectorPoint* points = list.points;
  const VectorPoint* previous = nullptr;
  int32_t i = 0;
  while (i < count) {
    SegmentKind kind = KindOf(list.segmentTypes[i]);
    if (kind == SegmentKind::kUnknown) {
      ++i;
      continue;
    }
    if (!previous) kind = SegmentKind::kMove;
    if (kind == SegmentKind::kMove) {
      previous = &points[i];
      ++i;
      if (figure.size > 0) RETURN_IF_FAILED(FlushFigure(writer, figure, pen, brush, filled));
    } else if (kind == SegmentKind::kLine) {
      if (!figure.Append(*previous) || !figure.Append(points[i])) return ERROR_INVALID_REQUEST;
      previous = &points[i];
      ++i;
    } else {
      if (count - i < 3) break;
      const VectorPoint segmentPoints[4] = {*previous, points[i], points[i + 1], points[i + 2]};
      RETURN_IF_FAILED(FlattenBezier(writer, segmentPoints, flattened));
      for (int32_t k = 0; k < kBezierSteps; ++k) {
        if (!figure.Append(flattened[k])) return ERROR_INVALID_REQUEST;
      }
      previous = &points[i + 2];
      i += 3;
    }
  }
  if (figure.size > 0) return FlushFigure(writer, figure, pen, brush, filled);
  return kSuccess;
}

Status WriteBezierObject(VectorWriter& writer, const VectorPolylineObject& curve) {
  VectorPen pen = curve.pen;
  if (pen.width == 0) pen.width = 1;
  const int32_t count = curve.points && curve.count > 0 ? curve.count : 0;
  for (int32_t a = 3; a < count; a += 3) {
    const VectorPoint& p0 = curve.points[a - 3];
    const VectorPoint& p1 = curve.points[a - 2];
    const VectorPoint& p2 = curve.points[a - 1];
    const VectorPoint& p3 = curve.points[a];
    // The cubic written around the segment's middle, w = 2s - 1.
    const double cx = 0.375 * (p0.x - p1.x - p2.x + p3.x);
    const double cy = 0.375 * (p0.y - p1.y - p2.y + p3.y);
    const double dx = 0.125 * (p3.x - p0.x + 3.0 * (p1.x - p2.x));
    const double dy = 0.125 * (p3.y - p0.y + 3.0 * (p1.y - p2.y));
    VectorPoint line[2] = {p0, p0};
    double s = 0.0;
    for (int32_t k = 0; k < kBezierSteps; ++k, s += kParameterStep) {
      const double w = 2.0 * s - 1.0;
      line[1] = PlanePoint(dx * w * w * w + cx * w * w + (0.5 * (p3.x - p0.x) - dx) * w + (0.5 * (p0.x + p3.x) - cx),
                           dy * w * w * w + cy * w * w + (0.5 * (p3.y - p0.y) - dy) * w + (0.5 * (p0.y + p3.y) - cy));
      line[1].z = p0.z;
      RETURN_IF_FAILED(WritePolyline(writer, line, 2, pen));
      line[0] = line[1];
    }
  }
  return kSuccess;
}

Status WritePathObject(VectorWriter& writer, const VectorPathObject& path) {
  const VectorPolyPoint list{path.count, path.points, path.segmentTypes};
  return WritePath(writer, list, path.pen, &path.brush, true);
}

}  // namespace pict
