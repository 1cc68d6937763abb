// The drawing opcodes of one shape: lines, point lists drawn as lines,
// rectangles, ovals, arcs and polygons, with the colour and pen-size records
// that precede them and the outlines drawn in the shape's pen.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "format/opcode_table.h"
#include "format/opcodes.h"
#include "kernel_io/kernel_io.h"
#include "pict_vector_write/vector_writer.h"

namespace pict {
namespace {
constexpr uint16_t kOvalOffset = 0x0020;  // frameOval is frameRect + 0x20, and so on
static_assert(FixedRecordSize(kOpFrameRect) && FixedRecordSize(kOpPaintRect) && FixedRecordSize(kOpFillRect) &&
              FixedRecordSize(kOpFrameArc));
// A polygon record before its points: opcode, polySize and the bounding box.
constexpr int32_t kPolygonHeaderSize = 2 + 2 + 8;
constexpr int32_t kPolygonPointSize = 4;

// Points of a polygon record appended per piece of the work buffer.
constexpr int32_t kPolygonChunkPoints = 1024;

bool IsNullPen(const LOGPEN& pen) { return (pen.lopnStyle & VECTOR_PEN_STYLE_MASK) == PS_NULL; }
bool IsHollow(const LOGBRUSH& brush) { return brush.lbStyle == BS_HOLLOW; }
bool IsInverting(const LOGBRUSH& brush) { return brush.lbStyle == VECTOR_BRUSH_INVERT; }

// The invert verbs (invertRect, invertOval ...) are the frame verbs + 3 and
// carry no colour.
constexpr uint16_t kInvertOffset = 3;
// The paint verbs are the fill verbs - 3: they draw in the pen's mode.
constexpr uint16_t kPaintBelowFill = 3;

// The brush's colour before a shape that covers its area in it, and its
// transfer mode as the pen's (paint verbs draw in it); an inverting brush
// that highlights is preceded by HiliteMode.
Status WriteAreaColour(VectorWriter& writer, const VectorBrush& brush, const LOGBRUSH& lb) {
  if (IsInverting(lb) && brush.mode == VECTOR_MODE_HILITE) {
    RETURN_IF_FAILED(WriteHiliteColour(writer, brush.hiliteColour));
    return AppendRecord(writer, 2, [](BigEndianWriter& out) { return out.PutU16(kOpHiliteMode); });
  }
  if (IsHollow(lb) || IsInverting(lb)) return kSuccess;
  RETURN_IF_FAILED(WriteBrushColor(writer, brush));
  if (brush.mode == VECTOR_MODE_HILITE) RETURN_IF_FAILED(WriteHiliteColour(writer, brush.hiliteColour));
  return WritePenModeRecord(writer, brush.mode, brush.opColour);
}

// A fill verb, or its paint verb for a brush with a mode of its own (fills
// always copy).
uint16_t FillVerb(uint16_t fill, const VectorBrush& brush) {
  return brush.mode == VECTOR_MODE_COPY ? fill : static_cast<uint16_t>(fill - kPaintBelowFill);
}

// The verb of rectangles and ovals: a null pen fills whatever the brush.
uint16_t RectVerb(const LOGPEN& pen, const LOGBRUSH& brush, const VectorBrush& record) {
  if (IsInverting(brush)) return kOpFrameRect + kInvertOffset;
  if (IsNullPen(pen)) return FillVerb(kOpFillRect, record);
  return IsHollow(brush) ? kOpFrameRect : kOpPaintRect;
}

bool PutPoint(BigEndianWriter& out, PicturePoint p) {
  return out.PutU16(static_cast<uint16_t>(p.v)) && out.PutU16(static_cast<uint16_t>(p.h));
}

Status WriteShapeRecord(VectorWriter& writer, uint16_t opcode, const PictRect& r) {
  return AppendRecord(writer, FixedRecordSize(opcode), [&](BigEndianWriter& out) {
    return out.PutU16(opcode) && out.PutRect(r.top, r.left, r.bottom, r.right);
  });
}

// The box of an oval or arc: around the centre, its top-left and bottom-right
// corners mapped like any point.
PictRect OvalBox(const VectorWriter& writer, const VectorPoint& centre, double radiusX, double radiusY) {
  const PicturePoint topLeft = MapPoint(writer, VectorPoint{centre.x - radiusX, centre.y + radiusY, 0.0, {}});
  const PicturePoint bottomRight = MapPoint(writer, VectorPoint{centre.x + radiusX, centre.y - radiusY, 0.0, {}});
  return {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

// One polygon record whose points come from `pointAt`; the points go through
// the work buffer in pieces, so a record may be larger than the buffer.
template <typename PointAt>
Status WritePolygonRecord(VectorWriter& writer, uint16_t opcode, const PictRect& box, int32_t count,
                          PointAt&& pointAt) {
  const auto polySize = static_cast<uint16_t>(4 * count + 10);
  RETURN_IF_FAILED(AppendRecord(writer, kPolygonHeaderSize, [&](BigEndianWriter& out) {
    return out.PutU16(opcode) && out.PutU16(polySize) && out.PutRect(box.top, box.left, box.bottom, box.right);
  }));
  for (int32_t first = 0; first < count; first += kPolygonChunkPoints) {
    const int32_t n = std::min(kPolygonChunkPoints, count - first);
    RETURN_IF_FAILED(AppendRecord(writer, kPolygonPointSize * n, [&](BigEndianWriter& out) {
      bool ok = true;
      for (int32_t i = first; ok && i < first + n; ++i) ok = PutPoint(out, pointAt(i));
      return ok;
    }));
  }
  return kSuccess;
}

// Polygons above the 16-bit record size are cut into bands: each band's part
// of the polygon is its own record, and together the bands cover the
// polygon's area. Bands are rows first; a single row that is still too big
// is cut into columns. Neighbouring bands share their boundary line, and the
// point where an edge crosses a boundary is computed from that edge alone,
// so that both sides meet.
struct BandSplit {
  VectorWriter& writer;
  uint16_t opcode;
  PictRect box;
  // Points that clipping may still pass over. Every band clips the whole of
  // its parent's part, so a polygon whose edges cross every band (a zig-zag)
  // would be cut down to bands of one unit: once the budget is spent, the
  // parts left go out as runs of their points.
  int64_t clipBudget;
};

int32_t Along(PicturePoint p, bool rows) { return rows ? p.v : p.h; }

PicturePoint PointOnEdge(PicturePoint p, PicturePoint q, int32_t line, bool rows) {
  const double t = static_cast<double>(line - Along(p, rows)) / static_cast<double>(Along(q, rows) - Along(p, rows));
  if (rows) return {static_cast<int16_t>(line), static_cast<int16_t>(std::lround(p.h + t * (q.h - p.h)))};
  return {static_cast<int16_t>(std::lround(p.v + t * (q.v - p.v))), static_cast<int16_t>(line)};
}

// The polygon's part between the lines low and high (both included): every
// edge contributes its start when that lies in the band and the points where
// it enters or leaves the band, at most two points per edge. Outside parts
// drop out; what joins an exit to the next entry runs along the band line
// that both lie on.
int32_t ClipToBand(const PicturePoint* in, int32_t count, PicturePoint* out, int32_t low, int32_t high, bool rows) {
  int32_t m = 0;
  for (int32_t i = 0; i < count; ++i) {
    const PicturePoint p = in[i];
    const PicturePoint q = in[i + 1 < count ? i + 1 : 0];
    const int32_t a = Along(p, rows);
    const int32_t b = Along(q, rows);
    auto crossing = [&](int32_t line) { out[m++] = PointOnEdge(p, q, line, rows); };
    if (a < low) {
      if (b > low) {
        crossing(low);
        if (b > high) crossing(high);
      }
    } else if (a > high) {
      if (b < high) {
        crossing(high);
        if (b < low) crossing(low);
      }
    } else {
      out[m++] = p;
      if (b < low) {
        crossing(low);
      } else if (b > high) {
        crossing(high);
      }
    }
  }
  return m;
}

void RangeOf(const PicturePoint* points, int32_t count, bool rows, int32_t& low, int32_t& high) {
  low = INT16_MAX;
  high = INT16_MIN;
  for (int32_t i = 0; i < count; ++i) {
    low = std::min(low, Along(points[i], rows));
    high = std::max(high, Along(points[i], rows));
  }
}

// A part too big for one record, written as consecutive runs of its points.
Status WriteRuns(const BandSplit& split, const PicturePoint* points, int32_t m) {
  for (int32_t first = 0; first < m; first += kMaxPolygonPointsInRecord) {
    const int32_t n = std::min(kMaxPolygonPointsInRecord, m - first);
    RETURN_IF_FAILED(
        WritePolygonRecord(split.writer, split.opcode, split.box, n, [&](int32_t i) { return points[first + i]; }));
  }
  return kSuccess;
}

Status WriteBands(BandSplit& split, const PicturePoint* in, int32_t count, PicturePoint* out, int32_t low, int32_t high,
                  bool rows) {
  const int32_t m = ClipToBand(in, count, out, low, high, rows);
  split.clipBudget -= count;
  if (m <= kMaxPolygonPointsInRecord) {
    if (m < 3) return kSuccess;
    return WritePolygonRecord(split.writer, split.opcode, split.box, m, [&](int32_t i) { return out[i]; });
  }
  if (split.clipBudget < 0) return WriteRuns(split, out, m);
  if (high - low >= 2) {
    const int32_t middle = low + (high - low) / 2;
    RETURN_IF_FAILED(WriteBands(split, in, count, out, low, middle, rows));
    return WriteBands(split, in, count, out, middle, high, rows);
  }
  if (rows) {
    KernelBlock columns;
    RETURN_IF_FAILED(columns.Allocate(2 * m * static_cast<int32_t>(sizeof(PicturePoint))));
    int32_t left = 0;
    int32_t right = 0;
    RangeOf(out, m, false, left, right);
    return WriteBands(split, out, m, reinterpret_cast<PicturePoint*>(columns.bytes()), left, right, false);
  }
  // One cell crossed by more edges than a record holds: its part is written
  // as consecutive runs of its points.
  return WriteRuns(split, out, m);
}

Status WriteSplitPolygon(VectorWriter& writer, uint16_t opcode, const PictRect& box, const VectorPoint* points,
                         int32_t count) {
  // Two points of output per edge, and a row's part cut into columns again.
  const int64_t pointBytes = static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(PicturePoint));
  if (pointBytes * 4 > INT32_MAX) return ERROR_NO_MEMORY;
  KernelBlock mapped;
  KernelBlock clipped;
  RETURN_IF_FAILED(mapped.Allocate(static_cast<int32_t>(pointBytes)));
  RETURN_IF_FAILED(clipped.Allocate(static_cast<int32_t>(pointBytes * 2)));
  auto* mappedPoints = reinterpret_cast<PicturePoint*>(mapped.bytes());
  for (int32_t i = 0; i < count; ++i) mappedPoints[i] = MapPoint(writer, points[i]);
  int32_t top = 0;
  int32_t bottom = 0;
  RangeOf(mappedPoints, count, true, top, bottom);
  BandSplit split{writer, opcode, box, int64_t{kPolygonSplitPointsPerPoint} * count};
  return WriteBands(split, mappedPoints, count, reinterpret_cast<PicturePoint*>(clipped.bytes()), top, bottom, true);
}

// Half the pen: how far a square pen's middle lies from the point that
// QuickDraw draws it at (its top-left corner).
double HalfPen(const VectorPen& pen) { return std::max(pen.width, 0) / 2.0; }

// The point QuickDraw draws a square pen at, for a stroke whose middle runs
// through `point`: half a pen to the left and up.
VectorPoint PenCorner(const VectorPen& pen, const VectorPoint& point) {
  VectorPoint corner = point;
  corner.x -= HalfPen(pen);
  corner.y += HalfPen(pen);
  return corner;
}

// The shape box that a square pen frames when its middle runs around `box`.
PictRect OutsetByHalfPen(const VectorWriter& writer, const VectorPen& pen, const VectorPoint& low,
                         const VectorPoint& high) {
  const double half = HalfPen(pen);
  const PicturePoint topLeft = MapPoint(writer, VectorPoint{low.x - half, high.y + half, 0.0, {}});
  const PicturePoint bottomRight = MapPoint(writer, VectorPoint{high.x + half, low.y - half, 0.0, {}});
  return {topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

VectorPoint LowCorner(const VectorPoint& a, const VectorPoint& b) {
  return VectorPoint{std::min(a.x, b.x), std::min(a.y, b.y), 0.0, {}};
}

VectorPoint HighCorner(const VectorPoint& a, const VectorPoint& b) {
  return VectorPoint{std::max(a.x, b.x), std::max(a.y, b.y), 0.0, {}};
}
constexpr uint16_t kRoundRectOffset = 0x0010;  // frameRRect is frameRect + 0x10, and so on
static_assert(FixedRecordSize(kOpOvSize) && FixedRecordSize(kOpFillArc));

Status WriteArcRecord(VectorWriter& writer, uint16_t opcode, const PictRect& r, double startAngle, double sweep) {
  // Drawings measure counter-clockwise from three o'clock, pictures clockwise
  // from twelve o'clock.
  const auto start = static_cast<uint16_t>(TruncateTo16(90.0 - startAngle));
  const auto arc = static_cast<uint16_t>(TruncateTo16(-sweep));
  return AppendRecord(writer, FixedRecordSize(opcode), [&](BigEndianWriter& out) {
    return out.PutU16(opcode) && out.PutRect(r.top, r.left, r.bottom, r.right) && out.PutU16(start) && out.PutU16(arc);
  });
}

}  // namespace

bool IsQuickDrawPen(const VectorPen& pen) {
  return (pen.style & VECTOR_PEN_ENDCAP_SQUARE) != 0 && (pen.style & VECTOR_PEN_STYLE_MASK) != VECTOR_PEN_NULL;
}

Status WriteLine(VectorWriter& writer, const VectorPoint& first, const VectorPoint& second, VectorPen pen) {
  if (pen.width == 0) pen.width = 1;
  RETURN_IF_FAILED(WritePen(writer, pen));
  if (IsQuickDrawPen(pen)) {
    return WriteLineRecord(writer, MapPoint(writer, PenCorner(pen, first)), MapPoint(writer, PenCorner(pen, second)));
  }
  return WriteLineRecord(writer, MapPoint(writer, first), MapPoint(writer, second));
}

Status WritePolyline(VectorWriter& writer, const VectorPoint* points, int32_t count, const VectorPen& pen) {
  if (!points || count <= 1) return kSuccess;
  PicturePoint from = MapPoint(writer, points[0]);
  for (int32_t k = 0; k + 1 < count; ++k) {
    const PicturePoint to = MapPoint(writer, points[k + 1]);
    RETURN_IF_FAILED(WritePen(writer, pen));
    RETURN_IF_FAILED(WriteLineRecord(writer, from, to));
    from = to;
  }
  return kSuccess;
}

Status WriteRect(VectorWriter& writer, const VectorPoint& first, const VectorPoint& opposite, const VectorPen& pen,
                 const VectorBrush& brush) {
  const LOGPEN lp = LogicalPen(writer, pen);
  const LOGBRUSH lb = LogicalBrush(writer, brush);
  RETURN_IF_FAILED(WriteAreaColour(writer, brush, lb));
  const uint16_t verb = RectVerb(lp, lb, brush);
  // A frame draws in the foreground colour and pen size in force: those of
  // this pen, not of whatever shape came before.
  if (verb == kOpFrameRect) RETURN_IF_FAILED(WritePen(writer, pen));

  // Ordered, so that a rectangle stored with its first corner at the larger
  // y (as pictures read into drawings are) still covers its area.
  const PicturePoint a = MapPoint(writer, first);
  const PicturePoint b = MapPoint(writer, opposite);
  const PictRect r{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
  if (verb == kOpFrameRect && IsQuickDrawPen(pen)) {
    // The pen's middle runs around the rectangle: QuickDraw frames the box
    // half a pen larger, inside it.
    return WriteShapeRecord(writer, verb,
                            OutsetByHalfPen(writer, pen, LowCorner(first, opposite), HighCorner(first, opposite)));
  }
  RETURN_IF_FAILED(WriteShapeRecord(writer, verb, r));

  if (IsNullPen(lp) || lp.lopnColor == lb.lbColor) return kSuccess;
  const PicturePoint corners[5] = {{static_cast<int16_t>(r.top), static_cast<int16_t>(r.left)},
                                   {static_cast<int16_t>(r.bottom), static_cast<int16_t>(r.left)},
                                   {static_cast<int16_t>(r.bottom), static_cast<int16_t>(r.right)},
                                   {static_cast<int16_t>(r.top), static_cast<int16_t>(r.right)},
                                   {static_cast<int16_t>(r.top), static_cast<int16_t>(r.left)}};
  for (int k = 0; k < 4; ++k) {
    RETURN_IF_FAILED(WritePen(writer, pen));
    RETURN_IF_FAILED(WriteLineRecord(writer, corners[k], corners[k + 1]));
  }
  return kSuccess;
}

Status WriteOval(VectorWriter& writer, const VectorPoint& centre, double radiusX, double radiusY, const VectorPen& pen,
                 const VectorBrush& brush) {
  const LOGPEN lp = LogicalPen(writer, pen);
  const LOGBRUSH lb = LogicalBrush(writer, brush);
  RETURN_IF_FAILED(WriteAreaColour(writer, brush, lb));
  const uint16_t verb = RectVerb(lp, lb, brush) + kOvalOffset;
  if (verb == kOpFrameRect + kOvalOffset) RETURN_IF_FAILED(WritePen(writer, pen));
  if (verb == kOpFrameRect + kOvalOffset && IsQuickDrawPen(pen)) {
    const VectorPoint low{centre.x - radiusX, centre.y - radiusY, 0.0, {}};
    const VectorPoint high{centre.x + radiusX, centre.y + radiusY, 0.0, {}};
    return WriteShapeRecord(writer, verb, OutsetByHalfPen(writer, pen, low, high));
  }
  return WriteShapeRecord(writer, verb, OvalBox(writer, centre, radiusX, radiusY));
}

Status WriteRoundRect(VectorWriter& writer, const VectorRoundRectObject& rect) {
  const LOGPEN lp = LogicalPen(writer, rect.pen);
  const LOGBRUSH lb = LogicalBrush(writer, rect.brush);
  RETURN_IF_FAILED(WriteAreaColour(writer, rect.brush, lb));
  const uint16_t verb = RectVerb(lp, lb, rect.brush) + kRoundRectOffset;
  const bool frame = verb == kOpFrameRect + kRoundRectOffset;
  if (frame) RETURN_IF_FAILED(WritePen(writer, rect.pen));
  // A square pen's middle runs on the oval inset by half the pen: QuickDraw
  // frames the box and the corner oval a pen larger.
  const double grow = frame && IsQuickDrawPen(rect.pen) ? std::max(rect.pen.width, 0) : 0;
  const int16_t ovalWidth = TruncateTo16(rect.ovalWidth + grow);
  const int16_t ovalHeight = TruncateTo16(rect.ovalHeight + grow);
  RETURN_IF_FAILED(AppendRecord(writer, FixedRecordSize(kOpOvSize), [&](BigEndianWriter& out) {
    return out.PutU16(kOpOvSize) && out.PutU16(static_cast<uint16_t>(ovalHeight)) &&
           out.PutU16(static_cast<uint16_t>(ovalWidth));
  }));
  const VectorPoint low = LowCorner(rect.corner1, rect.corner2), high = HighCorner(rect.corner1, rect.corner2);
  VectorPen none = rect.pen;
  none.width = 0;
  return WriteShapeRecord(writer, verb, OutsetByHalfPen(writer, grow > 0 ? rect.pen : none, low, high));
}

Status WriteWedge(VectorWriter& writer, const VectorClosedArcObject& wedge) {
  const LOGBRUSH lb = LogicalBrush(writer, wedge.brush);
  if (IsHollow(lb)) return kSuccess;
  RETURN_IF_FAILED(WriteAreaColour(writer, wedge.brush, lb));
  return WriteArcRecord(writer, IsInverting(lb) ? kOpFrameArc + kInvertOffset : FillVerb(kOpFillArc, wedge.brush),
                        OvalBox(writer, wedge.centre, wedge.radiusX, wedge.radiusY), wedge.startAngle, wedge.sweep);
}

Status WriteArc(VectorWriter& writer, const VectorPoint& centre, double radius, double startAngle, double sweep,
                const VectorPen& pen) {
  return WriteEllipticArc(writer, centre, radius, radius, startAngle, sweep, pen);
}

Status WriteEllipticArc(VectorWriter& writer, const VectorPoint& centre, double radiusX, double radiusY,
                        double startAngle, double sweep, const VectorPen& pen) {
  RETURN_IF_FAILED(WritePen(writer, pen));
  PictRect r = OvalBox(writer, centre, radiusX, radiusY);
  if (IsQuickDrawPen(pen)) {
    const VectorPoint low{centre.x - radiusX, centre.y - radiusY, 0.0, {}};
    const VectorPoint high{centre.x + radiusX, centre.y + radiusY, 0.0, {}};
    r = OutsetByHalfPen(writer, pen, low, high);
  }
  return WriteArcRecord(writer, kOpFrameArc, r, startAngle, sweep);
}

Status WritePolygon(VectorWriter& writer, const VectorPoint* points, int32_t count, const VectorPen& pen,
                    const VectorBrush& brush) {
  if (!points || count < 0) count = 0;
  RETURN_IF_FAILED(WritePen(writer, pen));
  const LOGPEN lp = LogicalPen(writer, pen);
  const LOGBRUSH lb = LogicalBrush(writer, brush);
  RETURN_IF_FAILED(WriteAreaColour(writer, brush, lb));
  uint16_t verb = IsInverting(lb) ? kOpFramePoly + kInvertOffset : kOpPaintPoly;
  if (IsHollow(lb)) verb = IsNullPen(lp) ? kOpFillPoly : kOpFramePoly;

  const PicturePoint low = MapPoint(writer, writer.objectLow);
  const PicturePoint high = MapPoint(writer, writer.objectHigh);
  const PictRect box{high.v, low.h, low.v, high.h};
  // framePoly does not join the last point to the first, so a framed
  // polygon gets its outline whatever the colour of its hollow brush.
  const bool outline = !IsNullPen(lp) && (IsHollow(lb) || lp.lopnColor != lb.lbColor);
  if (count <= kMaxPolygonPointsInRecord) {
    RETURN_IF_FAILED(
        WritePolygonRecord(writer, verb, box, count, [&](int32_t i) { return MapPoint(writer, points[i]); }));
  } else if (verb != kOpFramePoly) {
    RETURN_IF_FAILED(WriteSplitPolygon(writer, verb, box, points, count));
  }
  // A framed polygon too big for one record is drawn by its outline alone:
  // bands would frame their cut edges too.

  if (!outline || count == 0) return kSuccess;
  const PicturePoint first = MapPoint(writer, points[0]);
  PicturePoint from = first;
  for (int32_t k = 0; k < count; ++k) {
    const PicturePoint to = k + 1 < count ? MapPoint(writer, points[k + 1]) : first;
    RETURN_IF_FAILED(WritePen(writer, pen));
    RETURN_IF_FAILED(WriteLineRecord(writer, from, to));
    from = to;
  }
  return kSuccess;
}

Status WritePenPolygon(VectorWriter& writer, const VectorPoint* points, int32_t count, const VectorPen& pen) {
  if (!points || count < 2) return kSuccess;
  if (count > kMaxPolygonPointsInRecord) {
    for (int32_t k = 0; k + 1 < count; ++k) RETURN_IF_FAILED(WriteLine(writer, points[k], points[k + 1], pen));
    return kSuccess;
  }
  RETURN_IF_FAILED(WritePen(writer, pen));
  const PicturePoint low = MapPoint(writer, PenCorner(pen, writer.objectLow));
  const PicturePoint high = MapPoint(writer, PenCorner(pen, writer.objectHigh));
  const PictRect box{high.v, low.h, low.v, high.h};
  return WritePolygonRecord(writer, kOpFramePoly, box, count,
                            [&](int32_t i) { return MapPoint(writer, PenCorner(pen, points[i])); });
}

}  // namespace pict
