// Outlines and bounds of objects: every shape becomes a figure list of moves,
// lines and cubic Bézier segments, the form that point lists, extents and the
// renderer share.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/vector/vector_internal.h"

namespace qxvec {

void Box::Add(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return;
  if (empty) {
    lowX = highX = x;
    lowY = highY = y;
    empty = false;
    return;
  }
  lowX = std::min(lowX, x);
  lowY = std::min(lowY, y);
  highX = std::max(highX, x);
  highY = std::max(highY, y);
}

void Box::Add(const Box& other) {
  if (other.empty) return;
  Add(other.lowX, other.lowY);
  Add(other.highX, other.highY);
}

void Box::Inflate(double by) {
  if (empty) return;
  lowX -= by;
  lowY -= by;
  highX += by;
  highY += by;
}

namespace {

constexpr double kPi = 3.14159265358979323846;

VectorPoint MakePoint(double x, double y) {
  VectorPoint point{};
  point.x = x;
  point.y = y;
  return point;
}

void Append(Outline* outline, double x, double y, uint8_t type) {
  outline->points.push_back(MakePoint(x, y));
  outline->types.push_back(type);
}

void MarkLastClosing(Outline* outline) {
  if (outline->types.empty()) return;
  uint8_t& last = outline->types.back();
  if (last == VECTOR_SEGMENT_BEZIER) {
    // All three points of the closing segment carry the closing type.
    const size_t n = outline->types.size();
    for (size_t i = n >= 3 ? n - 3 : 0; i < n; ++i) outline->types[i] = VECTOR_SEGMENT_BEZIER_CLOSE;
  } else if (last == VECTOR_SEGMENT_LINE || last == VECTOR_SEGMENT_MOVE) {
    last = static_cast<uint8_t>(last + 1);
  }
}

// An elliptical arc as cubic segments of at most 90 degrees, from the current
// point (a move is added first when `move` is set). Angles in degrees,
// counter-clockwise from three o'clock, y growing upward.
// Angles of a file may be anything: the start is taken modulo a turn, the
// sweep is at most a turn either way, and a value that is not a number is 0.
double NormalStart(double degrees) { return std::isfinite(degrees) ? std::fmod(degrees, 360.0) : 0.0; }
double NormalSweep(double degrees) { return std::isfinite(degrees) ? std::clamp(degrees, -360.0, 360.0) : 0.0; }

void AppendArc(Outline* outline, double cx, double cy, double rx, double ry, double startDegrees, double sweepDegrees,
               bool move) {
  startDegrees = NormalStart(startDegrees);
  sweepDegrees = NormalSweep(sweepDegrees);
  const double start = startDegrees * kPi / 180.0;
  const double sweep = sweepDegrees * kPi / 180.0;
  if (move) Append(outline, cx + rx * std::cos(start), cy + ry * std::sin(start), VECTOR_SEGMENT_MOVE);
  const int pieces = static_cast<int>(std::ceil(std::fabs(sweepDegrees) / 90.0 - 1e-9));
  if (pieces <= 0) return;
  const double step = sweep / pieces;
  const double k = 4.0 / 3.0 * std::tan(step / 4.0);
  for (int i = 0; i < pieces; ++i) {
    const double a0 = start + step * i;
    const double a1 = a0 + step;
    const double x0 = cx + rx * std::cos(a0), y0 = cy + ry * std::sin(a0);
    const double x3 = cx + rx * std::cos(a1), y3 = cy + ry * std::sin(a1);
    Append(outline, x0 - k * rx * std::sin(a0), y0 + k * ry * std::cos(a0), VECTOR_SEGMENT_BEZIER);
    Append(outline, x3 + k * rx * std::sin(a1), y3 - k * ry * std::cos(a1), VECTOR_SEGMENT_BEZIER);
    Append(outline, x3, y3, VECTOR_SEGMENT_BEZIER);
  }
}

void AppendPolyline(Outline* outline, const VectorPoint* points, int32_t count, bool close) {
  if (count <= 0 || points == nullptr) return;
  Append(outline, points[0].x, points[0].y, VECTOR_SEGMENT_MOVE);
  for (int32_t i = 1; i < count; ++i) Append(outline, points[i].x, points[i].y, VECTOR_SEGMENT_LINE);
  if (close && count > 1) {
    Append(outline, points[0].x, points[0].y, VECTOR_SEGMENT_LINE);
    MarkLastClosing(outline);
  }
}

// A chain P0, P1, P2, P3, P4, ...: each segment takes three new points; points
// after the last complete segment are left out.
void AppendBezierChain(Outline* outline, const VectorPoint* points, int32_t count) {
  if (count <= 0 || points == nullptr) return;
  Append(outline, points[0].x, points[0].y, VECTOR_SEGMENT_MOVE);
  for (int32_t i = 1; i + 2 < count; i += 3) {
    for (int32_t j = 0; j < 3; ++j) Append(outline, points[i + j].x, points[i + j].y, VECTOR_SEGMENT_BEZIER);
  }
}

// A path as its owner gave it, made well formed: a figure starts with a move
// (a line or curve without a previous point starts one), a cubic segment
// needs three points (a short one becomes lines) and unknown segment types
// skip their point.
void AppendPath(Outline* outline, const VectorPoint* points, const uint8_t* types, int32_t count) {
  if (count <= 0 || points == nullptr || types == nullptr) return;
  bool havePrevious = false;
  for (int32_t i = 0; i < count;) {
    const uint8_t type = types[i];
    if (type < VECTOR_SEGMENT_LINE || type > VECTOR_SEGMENT_MOVE_CLOSE) {
      ++i;
      continue;
    }
    if (!havePrevious || type == VECTOR_SEGMENT_MOVE || type == VECTOR_SEGMENT_MOVE_CLOSE) {
      Append(outline, points[i].x, points[i].y, VECTOR_SEGMENT_MOVE);
      havePrevious = true;
      ++i;
      continue;
    }
    if ((type == VECTOR_SEGMENT_BEZIER || type == VECTOR_SEGMENT_BEZIER_CLOSE) && i + 2 < count) {
      const bool closing = type == VECTOR_SEGMENT_BEZIER_CLOSE || types[i + 2] == VECTOR_SEGMENT_BEZIER_CLOSE;
      for (int32_t j = 0; j < 3; ++j) Append(outline, points[i + j].x, points[i + j].y, VECTOR_SEGMENT_BEZIER);
      if (closing) MarkLastClosing(outline);
      i += 3;
      continue;
    }
    Append(outline, points[i].x, points[i].y, VECTOR_SEGMENT_LINE);
    if (type == VECTOR_SEGMENT_LINE_CLOSE) MarkLastClosing(outline);
    ++i;
  }
}

// A cardinal spline through the points: tension 0 gives Catmull-Rom, 1 gives
// straight lines. The closed form joins the last point back to the first.
void AppendSpline(Outline* outline, const VectorPoint* points, int32_t count, double tension, bool closed) {
  if (count <= 0 || points == nullptr) return;
  if (!std::isfinite(tension)) tension = 0;
  const double factor = (1.0 - tension) / 6.0;
  auto at = [&](int64_t i) -> const VectorPoint& {
    if (closed) return points[((i % count) + count) % count];
    return points[std::clamp<int64_t>(i, 0, count - 1)];
  };
  Append(outline, points[0].x, points[0].y, VECTOR_SEGMENT_MOVE);
  const int64_t segments = closed ? count : count - 1;
  if (count < 2) return;
  for (int64_t i = 0; i < segments; ++i) {
    const VectorPoint& p0 = at(i - 1);
    const VectorPoint& p1 = at(i);
    const VectorPoint& p2 = at(i + 1);
    const VectorPoint& p3 = at(i + 2);
    Append(outline, p1.x + factor * (p2.x - p0.x), p1.y + factor * (p2.y - p0.y), VECTOR_SEGMENT_BEZIER);
    Append(outline, p2.x - factor * (p3.x - p1.x), p2.y - factor * (p3.y - p1.y), VECTOR_SEGMENT_BEZIER);
    Append(outline, p2.x, p2.y, VECTOR_SEGMENT_BEZIER);
  }
  if (closed) MarkLastClosing(outline);
}

template <typename T>
const T& As(const void* record) {
  return *static_cast<const T*>(record);
}

// A rectangle with quarter-oval corners, counter-clockwise from the middle
// of its right side (y upward). Corner radii are at most half of each side;
// corners of no size make it the plain rectangle.
void AppendRoundRect(Outline* outline, const VectorRoundRectObject& o) {
  const double lowX = std::min(o.corner1.x, o.corner2.x), highX = std::max(o.corner1.x, o.corner2.x);
  const double lowY = std::min(o.corner1.y, o.corner2.y), highY = std::max(o.corner1.y, o.corner2.y);
  auto radius = [](double oval, double side) {
    const double r = std::isfinite(oval) ? std::fabs(oval) / 2 : 0.0;
    return std::min(r, side / 2);
  };
  const double rx = radius(o.ovalWidth, highX - lowX), ry = radius(o.ovalHeight, highY - lowY);
  Append(outline, highX, lowY + ry, VECTOR_SEGMENT_MOVE);
  Append(outline, highX, highY - ry, VECTOR_SEGMENT_LINE);
  AppendArc(outline, highX - rx, highY - ry, rx, ry, 0, 90, false);
  Append(outline, lowX + rx, highY, VECTOR_SEGMENT_LINE);
  AppendArc(outline, lowX + rx, highY - ry, rx, ry, 90, 90, false);
  Append(outline, lowX, lowY + ry, VECTOR_SEGMENT_LINE);
  AppendArc(outline, lowX + rx, lowY + ry, rx, ry, 180, 90, false);
  Append(outline, highX - rx, lowY, VECTOR_SEGMENT_LINE);
  AppendArc(outline, highX - rx, lowY + ry, rx, ry, 270, 90, false);
  Append(outline, highX, lowY + ry, VECTOR_SEGMENT_LINE);
  MarkLastClosing(outline);
}

// Arc bounds: its ends and every quarter point that the sweep passes.
void AddArcBounds(Box* box, double cx, double cy, double rx, double ry, double startDegrees, double sweepDegrees) {
  startDegrees = NormalStart(startDegrees);
  sweepDegrees = NormalSweep(sweepDegrees);
  const double lo = std::min(startDegrees, startDegrees + sweepDegrees);
  const double hi = std::max(startDegrees, startDegrees + sweepDegrees);
  auto add = [&](double degrees) {
    const double a = degrees * kPi / 180.0;
    box->Add(cx + rx * std::cos(a), cy + ry * std::sin(a));
  };
  add(lo);
  add(hi);
  for (double q = std::ceil(lo / 90.0) * 90.0; q < hi; q += 90.0) add(q);
}

void AddCubicBounds(Box* box, const VectorPoint& p0, const VectorPoint& p1, const VectorPoint& p2,
                    const VectorPoint& p3) {
  box->Add(p0.x, p0.y);
  box->Add(p3.x, p3.y);
  auto evaluate = [&](double t) {
    const double u = 1 - t;
    box->Add(u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x,
             u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y);
  };
  // Extremes where the derivative of one coordinate is zero.
  auto roots = [&](double a0, double a1, double a2, double a3) {
    const double a = -a0 + 3 * a1 - 3 * a2 + a3;
    const double b = 2 * (a0 - 2 * a1 + a2);
    const double c = a1 - a0;
    if (std::fabs(a) < 1e-12) {
      if (std::fabs(b) > 1e-12) {
        const double t = -c / b;
        if (t > 0 && t < 1) evaluate(t);
      }
      return;
    }
    const double discriminant = b * b - 4 * a * c;
    if (discriminant < 0) return;
    const double root = std::sqrt(discriminant);
    for (double t : {(-b + root) / (2 * a), (-b - root) / (2 * a)}) {
      if (t > 0 && t < 1) evaluate(t);
    }
  };
  roots(p0.x, p1.x, p2.x, p3.x);
  roots(p0.y, p1.y, p2.y, p3.y);
}

}  // namespace

bool BuildOutline(const ObjectLayout& layout, const void* record, Outline* outline) {
  outline->points.clear();
  outline->types.clear();
  switch (layout.type) {
    case VECTOR_POINT: {
      const auto& o = As<VectorPointObject>(record);
      Append(outline, o.point.x, o.point.y, VECTOR_SEGMENT_MOVE);
      Append(outline, o.point.x, o.point.y, VECTOR_SEGMENT_LINE);
      return true;
    }
    case VECTOR_LINE: {
      const auto& o = As<VectorLineObject>(record);
      Append(outline, o.start.x, o.start.y, VECTOR_SEGMENT_MOVE);
      Append(outline, o.end.x, o.end.y, VECTOR_SEGMENT_LINE);
      return true;
    }
    case VECTOR_RECTANGLE: {
      const auto& o = As<VectorRectObject>(record);
      const VectorPoint corners[4] = {o.corner1, MakePoint(o.corner2.x, o.corner1.y), o.corner2,
                                      MakePoint(o.corner1.x, o.corner2.y)};
      AppendPolyline(outline, corners, 4, true);
      return true;
    }
    case VECTOR_REGION: {  // its bands' rectangles, as many as a point list may hold
      RegionRectangles(record, kMaxPoints / 5, [&](const VectorClipRect& r) {
        const VectorPoint corners[4] = {MakePoint(r.x1, r.y1), MakePoint(r.x2, r.y1), MakePoint(r.x2, r.y2),
                                        MakePoint(r.x1, r.y2)};
        AppendPolyline(outline, corners, 4, true);
      });
      return true;
    }
    case VECTOR_IMAGE: {  // its destination rectangle
      const auto& o = As<VectorImageObject>(record);
      const VectorPoint corners[4] = {o.corner1, MakePoint(o.corner2.x, o.corner1.y), o.corner2,
                                      MakePoint(o.corner1.x, o.corner2.y)};
      AppendPolyline(outline, corners, 4, true);
      return true;
    }
    case VECTOR_POLYLINE: {
      const auto& o = As<VectorPolylineObject>(record);
      AppendPolyline(outline, o.points, o.count, false);
      return true;
    }
    case VECTOR_BEZIER: {
      const auto& o = As<VectorPolylineObject>(record);
      AppendBezierChain(outline, o.points, o.count);
      return true;
    }
    case VECTOR_POLYGON: {
      const auto& o = As<VectorPolygonObject>(record);
      AppendPolyline(outline, o.points, o.count, o.closed != 0);
      return true;
    }
    case VECTOR_ELLIPSE:
    case VECTOR_CIRCLE: {
      const auto& o = As<VectorEllipseObject>(record);
      const double ry = layout.type == VECTOR_CIRCLE ? o.radiusX : o.radiusY;
      AppendArc(outline, o.centre.x, o.centre.y, o.radiusX, ry, 0, 360, true);
      MarkLastClosing(outline);
      return true;
    }
    case VECTOR_ARC: {
      const auto& o = As<VectorArcObject>(record);
      AppendArc(outline, o.centre.x, o.centre.y, o.radius, o.radius, o.startAngle, o.sweep, true);
      return true;
    }
    case VECTOR_ELLIPTIC_ARC: {
      const auto& o = As<VectorClosedArcObject>(record);
      AppendArc(outline, o.centre.x, o.centre.y, o.radiusX, o.radiusY, o.startAngle, o.sweep, true);
      return true;
    }
    case VECTOR_ROUND_RECT:
      AppendRoundRect(outline, As<VectorRoundRectObject>(record));
      return true;
    case VECTOR_PIE: {
      const auto& o = As<VectorClosedArcObject>(record);
      Append(outline, o.centre.x, o.centre.y, VECTOR_SEGMENT_MOVE);
      const double a = NormalStart(o.startAngle) * kPi / 180.0;
      Append(outline, o.centre.x + o.radiusX * std::cos(a), o.centre.y + o.radiusY * std::sin(a), VECTOR_SEGMENT_LINE);
      AppendArc(outline, o.centre.x, o.centre.y, o.radiusX, o.radiusY, o.startAngle, o.sweep, false);
      Append(outline, o.centre.x, o.centre.y, VECTOR_SEGMENT_LINE);
      MarkLastClosing(outline);
      return true;
    }
    case VECTOR_CHORD: {
      const auto& o = As<VectorClosedArcObject>(record);
      AppendArc(outline, o.centre.x, o.centre.y, o.radiusX, o.radiusY, o.startAngle, o.sweep, true);
      const VectorPoint first = outline->points.front();
      Append(outline, first.x, first.y, VECTOR_SEGMENT_LINE);
      MarkLastClosing(outline);
      return true;
    }
    case VECTOR_PATH: {
      const auto& o = As<VectorPathObject>(record);
      AppendPath(outline, o.points, o.segmentTypes, o.count);
      return true;
    }
    case VECTOR_SPLINE:
    case VECTOR_CLOSED_SPLINE: {
      const auto& o = As<VectorSplineObject>(record);
      AppendSpline(outline, o.points, o.count, o.tension, layout.type == VECTOR_CLOSED_SPLINE);
      return true;
    }
    default:
      return false;
  }
}

Box OutlineBounds(const Outline& outline) {
  Box box;
  const size_t n = outline.points.size();
  for (size_t i = 0; i < n;) {
    const uint8_t type = outline.types[i];
    if ((type == VECTOR_SEGMENT_BEZIER || type == VECTOR_SEGMENT_BEZIER_CLOSE) && i > 0 && i + 2 < n) {
      AddCubicBounds(&box, outline.points[i - 1], outline.points[i], outline.points[i + 1], outline.points[i + 2]);
      i += 3;
    } else {
      box.Add(outline.points[i].x, outline.points[i].y);
      ++i;
    }
  }
  return box;
}

Box ObjectBounds(Store* store, const ObjectLayout& layout, const void* record) {
  Box box;
  switch (layout.type) {
    case VECTOR_ELLIPSE:
    case VECTOR_CIRCLE: {
      const auto& o = As<VectorEllipseObject>(record);
      const double rx = std::fabs(o.radiusX);
      const double ry = layout.type == VECTOR_CIRCLE ? rx : std::fabs(o.radiusY);
      box.Add(o.centre.x - rx, o.centre.y - ry);
      box.Add(o.centre.x + rx, o.centre.y + ry);
      return box;
    }
    case VECTOR_ARC: {
      const auto& o = As<VectorArcObject>(record);
      AddArcBounds(&box, o.centre.x, o.centre.y, o.radius, o.radius, o.startAngle, o.sweep);
      return box;
    }
    case VECTOR_ROUND_RECT: {
      const auto& o = As<VectorRoundRectObject>(record);
      box.Add(o.corner1.x, o.corner1.y);
      box.Add(o.corner2.x, o.corner2.y);
      return box;
    }
    case VECTOR_ELLIPTIC_ARC:
    case VECTOR_PIE:
    case VECTOR_CHORD: {
      const auto& o = As<VectorClosedArcObject>(record);
      AddArcBounds(&box, o.centre.x, o.centre.y, o.radiusX, o.radiusY, o.startAngle, o.sweep);
      if (layout.type == VECTOR_PIE) box.Add(o.centre.x, o.centre.y);
      return box;
    }
    case VECTOR_REGION:
      return RegionBounds(record);
    case VECTOR_TEXT: {
      const auto& o = As<VectorTextObject>(record);
      const TextMetrics metrics = MeasureText(&store->fonts, o);
      // The box of the advance, ascent and descent, turned with the escapement.
      const double angle = o.font.size != 0 ? o.font.font.lfEscapement / 10.0 * kPi / 180.0 : 0.0;
      const double c = std::cos(angle), s = std::sin(angle);
      const double corners[4][2] = {{0, -metrics.descent},
                                    {metrics.advance, -metrics.descent},
                                    {metrics.advance, metrics.ascent},
                                    {0, metrics.ascent}};
      for (const auto& corner : corners) {
        box.Add(o.position.x + corner[0] * c - corner[1] * s, o.position.y + corner[0] * s + corner[1] * c);
      }
      return box;
    }
    default: {
      Outline outline;
      if (BuildOutline(layout, record, &outline)) box = OutlineBounds(outline);
      return box;
    }
  }
}

int32_t ExportOutline(const Outline& outline, VectorPolyPoint* list) {
  list->count = 0;
  list->points = nullptr;
  list->segmentTypes = nullptr;
  const size_t n = outline.points.size();
  if (n > static_cast<size_t>(kMaxPoints)) return QX_ERROR_TOO_LARGE;
  auto* points = static_cast<VectorPoint*>(AllocateBlock(n * sizeof(VectorPoint)));
  if (points == nullptr) return QX_ERROR_NO_MEMORY;
  auto* types = static_cast<uint8_t*>(AllocateBlock(n));
  if (types == nullptr) {
    ReleaseBlock(points);
    return QX_ERROR_NO_MEMORY;
  }
  if (n > 0) {
    std::memcpy(points, outline.points.data(), n * sizeof(VectorPoint));
    std::memcpy(types, outline.types.data(), n);
  }
  list->count = static_cast<int32_t>(n);
  list->points = points;
  list->segmentTypes = types;
  return QX_SUCCESS;
}

void ReleasePolyPoint(VectorPolyPoint* list) {
  ReleaseBlock(list->points);
  ReleaseBlock(list->segmentTypes);
  list->points = nullptr;
  list->segmentTypes = nullptr;
  list->count = 0;
}

}  // namespace qxvec
