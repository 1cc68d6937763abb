// Lines, rectangles, rounded rectangles, ovals, arcs and polygons as objects
// of the drawing's single layer, drawn as QuickDraw draws them: frame in the
// pen (its pattern's colour, the pen hanging below and to the right of the
// point it is drawn at, so that a frame lies inside its shape), paint in the
// pen pattern, fill in the fill pattern, erase in the background pattern.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "format/opcodes.h"
#include "kernel_io/kernel_io.h"
#include "pict_vector_read/opcode_stream.h"
#include "pict_vector_read/region_rects.h"
#include "pict_vector_read/vector_handlers.h"

namespace pict {
namespace {

// The fields each handler reads fill the data the opcode table gives.
static_assert(TableDataSize(0x30) == 8 && TableDataSize(0x40) == 8 && TableDataSize(0x50) == 8);  // rectangles
static_assert(TableDataSize(0x60) == 12);  // arcs: rectangle, start angle, arc angle
static_assert(TableDataSize(0x68) == 4);   // arcs of the same rectangle: the angles alone
static_assert(TableDataSize(0x20) == 8);   // Line: two points
static_assert(TableDataSize(0x22) == 6);   // ShortLine: a point, dh, dv
static_assert(TableDataSize(0x21) == 4);   // LineFrom: a point
static_assert(TableDataSize(0x23) == 2);   // ShortLineFrom: dh, dv

// A polygon record: size (2), bounding box (8), then points of 4 bytes.
constexpr size_t kPolygonHeaderBytes = 10;
constexpr size_t kPolygonPointBytes = 4;

constexpr const char kLayerName[] = "0";

// The Same forms (0x38, 0x58, 0x68 ...) reuse the last rectangle.
bool IsSameForm(int32_t opcode) { return (opcode & 0x08) != 0; }

// The rectangle of a read form becomes the last rectangle.
bool ReadLastRectangle(VectorReader* reader, BigEndianReader& data) {
  PictRect rect;
  if (!data.ReadRectSigned(rect)) return false;
  reader->lastRectangle[0] = DrawingPoint(rect.top, rect.left);
  reader->lastRectangle[1] = DrawingPoint(rect.bottom, rect.right);
  return true;
}

// The last rectangle in drawing units: x from left to right, y from the
// top (the larger y) down to the bottom.
struct Box {
  double left, top, right, bottom;
  double Width() const { return right - left; }
  double Height() const { return top - bottom; }
};

Box LastBox(const VectorReader& reader) {
  const VectorPoint& a = reader.lastRectangle[0];
  const VectorPoint& b = reader.lastRectangle[1];
  return {a.x, a.y, b.x, b.y};
}

bool ReadPoint(BigEndianReader& data, VectorPoint& point) {
  int16_t v = 0, h = 0;
  if (!data.ReadS16(v) || !data.ReadS16(h)) return false;
  point = DrawingPoint(v, h);
  return true;
}

double HalfPenX(const VectorReader& reader) { return reader.penWidth / 2.0; }
double HalfPenY(const VectorReader& reader) { return reader.penHeight / 2.0; }

// Where the middle of the pen is when its top-left corner is at `point`.
VectorPoint PenCentre(const VectorReader& reader, const VectorPoint& point) {
  VectorPoint centre = point;
  centre.x += HalfPenX(reader);
  centre.y -= HalfPenY(reader);
  return centre;
}

// A pen without width or height draws nothing.
bool PenDraws(const VectorReader& reader) { return reader.penWidth > 0 && reader.penHeight > 0; }

VectorBrush SolidBrush(const VectorReader& reader, COLORREF colour) {
  VectorBrush brush = reader.fillBrush;
  brush.style = VECTOR_BRUSH_SOLID;
  brush.colour = colour;
  return brush;
}

// The brush of the verbs that cover a shape's area: paint in the pen's
// pattern and mode, erase and fill in their patterns as copies, invert
// (highlight after HiliteMode) over what lies below.
VectorBrush AreaBrush(const VectorReader& reader, Verb verb) {
  VectorBrush brush = SolidBrush(reader, 0);
  switch (verb) {
    case Verb::kInvert:
      SetBrushPattern(reader, ReaderPattern{}, VECTOR_MODE_PATTERN, brush);
      brush.style = VECTOR_BRUSH_INVERT;
      brush.colour = 0;
      if (reader.hiliteNext) brush.mode = VECTOR_MODE_HILITE;
      return brush;
    case Verb::kPaint:
      SetBrushPattern(reader, reader.penPattern, reader.penMode, brush);
      if (reader.hiliteNext && (brush.mode & 7) == VECTOR_MODE_XOR) brush.mode = VECTOR_MODE_HILITE;
      return brush;
    case Verb::kErase:
      SetBrushPattern(reader, reader.backPattern, VECTOR_MODE_PATTERN, brush);
      return brush;
    default:
      SetBrushPattern(reader, reader.fillPattern, VECTOR_MODE_PATTERN, brush);
      return brush;
  }
}

// The outline pen, highlighting after HiliteMode where it inverts.
VectorPen OutlinePen(const VectorReader& reader) {
  VectorPen pen = reader.outlinePen;
  if (reader.hiliteNext && pen.mode < VECTOR_MODE_BLEND && (pen.mode & 7) == VECTOR_MODE_XOR)
    pen.mode = VECTOR_MODE_HILITE;
  return pen;
}

// A record zeroed, prepared by the library, then given its size and type.
template <typename Record>
void PrepareObject(const VectorReader& reader, Record& record, int32_t type) {
  std::memset(&record, 0, sizeof record);
  (void)reader.binding.initObject(&record);
  record.header.size = static_cast<int32_t>(sizeof record);
  record.header.type = type;
}

// The pen and brush of an object by verb: a frame strokes in the pen with no
// brush, the other verbs cover the area with no outline.
template <typename Record>
void SetPenAndBrush(const VectorReader& reader, Record& record, Verb verb) {
  if (verb == Verb::kFrame) {
    record.pen = OutlinePen(reader);
    record.brush = reader.hollowBrush;
  } else {
    record.pen = reader.invisiblePen;
    record.brush = AreaBrush(reader, verb);
  }
}

Status AddLine(VectorReader* reader, const VectorPoint& start, const VectorPoint& end) {
  if (!PenDraws(*reader)) return kSuccess;
  VectorLineObject line;
  PrepareObject(*reader, line, VECTOR_LINE);
  const VectorPoint from = PenCentre(*reader, start), to = PenCentre(*reader, end);
  (void)reader->binding.pointCopy(&line.start, &from);
  (void)reader->binding.pointCopy(&line.end, &to);
  line.pen = OutlinePen(*reader);
  return AddToDrawing(reader, VECTOR_LINE, &line);
}

VectorPoint At(double x, double y) {
  VectorPoint point{};
  point.x = x;
  point.y = y;
  return point;
}

Status AddRectangle(VectorReader* reader, const Box& box, Verb verb) {
  VectorRectObject rect;
  PrepareObject(*reader, rect, VECTOR_RECTANGLE);
  const VectorPoint corner1 = At(box.left, box.top), corner2 = At(box.right, box.bottom);
  (void)reader->binding.pointCopy(&rect.corner1, &corner1);
  (void)reader->binding.pointCopy(&rect.corner2, &corner2);
  SetPenAndBrush(*reader, rect, verb);
  return AddToDrawing(reader, VECTOR_RECTANGLE, &rect);
}

// A frame whose pen covers the whole shape paints the shape in the pen.
bool PenFillsShape(const VectorReader& reader, const Box& box) {
  return 2 * reader.penWidth >= box.Width() || 2 * reader.penHeight >= box.Height();
}

// The box in which the middle of the pen runs when it frames `box`.
Box FrameBox(const VectorReader& reader, const Box& box) {
  return {box.left + HalfPenX(reader), box.top - HalfPenY(reader), box.right - HalfPenX(reader),
          box.bottom + HalfPenY(reader)};
}

// Shapes that cover nothing, and the reserved verbs, add no object.
bool Draws(const VectorReader& reader, const Box& box, Verb verb) {
  if (verb == Verb::kNone) return false;
  if (!(box.Width() > 0) || !(box.Height() > 0)) return false;
  return verb != Verb::kFrame || PenDraws(reader);
}

// The reader's polygon block holds at least `count` points; it only grows.
Status ReservePolygonPoints(VectorReader* reader, int32_t count) {
  const int32_t bytes = count * static_cast<int32_t>(sizeof(VectorPoint));
  if (bytes <= reader->polygonPoints.size()) return kSuccess;
  return reader->polygonPoints.Allocate(bytes);
}

// The rectangle of a rectangle or oval opcode: the read forms set the last
// rectangle from their 8 bytes, the Same forms (no data) use it as it stands.
Status TakeShapeRectangle(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  if (IsSameForm(reader->stream.opcode)) return kSuccess;
  return ReadLastRectangle(reader, data) ? kSuccess : kRecordCutShort;
}

Status AddOval(VectorReader* reader, const Box& box, Verb verb) {
  VectorEllipseObject ellipse;
  PrepareObject(*reader, ellipse, VECTOR_ELLIPSE);
  ellipse.centre.x = (box.left + box.right) / 2;
  ellipse.centre.y = (box.top + box.bottom) / 2;
  ellipse.centre.z = 0.0;
  SetPenAndBrush(*reader, ellipse, verb);
  ellipse.radiusX = box.Width() / 2;
  ellipse.radiusY = box.Height() / 2;
  return AddToDrawing(reader, VECTOR_ELLIPSE, &ellipse);
}

Status AddRoundRect(VectorReader* reader, const Box& box, Verb verb, double ovalWidth, double ovalHeight) {
  VectorRoundRectObject rect;
  PrepareObject(*reader, rect, VECTOR_ROUND_RECT);
  rect.corner1 = At(box.left, box.top);
  rect.corner2 = At(box.right, box.bottom);
  SetPenAndBrush(*reader, rect, verb);
  rect.ovalWidth = std::max(0.0, ovalWidth);
  rect.ovalHeight = std::max(0.0, ovalHeight);
  return AddToDrawing(reader, VECTOR_ROUND_RECT, &rect);
}

Status AddBoxShape(VectorReader* reader, const Box& box, Verb verb) {
  if (!Draws(*reader, box, verb)) return kSuccess;
  if (verb != Verb::kFrame) return AddRectangle(reader, box, verb);
  if (PenFillsShape(*reader, box)) return AddRectangle(reader, box, Verb::kPaint);
  return AddRectangle(reader, FrameBox(*reader, box), verb);
}

}  // namespace

// The verb is the opcode's low three bits.
Verb VerbOf(int32_t opcode) {
  switch (opcode & 0x07) {
    case 0:
      return Verb::kFrame;
    case 1:
      return Verb::kPaint;
    case 2:
      return Verb::kErase;
    case 3:
      return Verb::kInvert;
    case 4:
      return Verb::kFill;
    default:
      return Verb::kNone;  // reserved opcodes
  }
}

VectorPoint DrawingPoint(int32_t v, int32_t h) {
  VectorPoint point{};
  point.x = h;
  point.y = -v;
  point.z = 0.0;
  return point;
}

Status AddToDrawing(VectorReader* reader, int32_t type, const void* record) {
  if (!reader->layerCreated) {
    VectorLayerDesc description;
    std::memset(&description, 0, sizeof description);
    description.size = sizeof description;
    std::memcpy(description.name, kLayerName, sizeof kLayerName);
    description.visible = 1;
    VectorLayerRef layer = nullptr;
    RETURN_IF_FAILED(reader->binding.addLayer(reader->drawing, &description, &layer, 0));
    RETURN_IF_FAILED(reader->binding.setActiveLayer(reader->drawing, layer));
    reader->layerCreated = true;
  }
  // HiliteMode holds for one drawing.
  if (type != VECTOR_CLIP) reader->hiliteNext = false;
  MoveByOrigin(*reader, type, const_cast<void*>(record));
  return reader->binding.addObject(reader->drawing, nullptr, type, record, 0);
}

Status HandleLine(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  VectorPoint start{}, end{};
  if (reader->stream.opcode == kOpLine) {
    if (!ReadPoint(data, start) || !ReadPoint(data, end)) return kRecordCutShort;
  } else {
    int16_t v = 0, h = 0;
    int8_t dh = 0, dv = 0;
    if (!data.ReadS16(v) || !data.ReadS16(h) || !data.ReadS8(dh) || !data.ReadS8(dv)) return kRecordCutShort;
    start = DrawingPoint(v, h);
    end = DrawingPoint(v + dv, h + dh);
  }
  reader->penPosition = end;
  const VectorPoint ends[2] = {start, end};
  if (Status gathered; GatheredForSmoothing(reader, ends, 2, &gathered)) return gathered;
  return AddLine(reader, start, end);
}

Status HandleLineFrom(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  const VectorPoint start = reader->penPosition;
  VectorPoint end{};
  if (reader->stream.opcode == kOpLineFrom) {
    if (!ReadPoint(data, end)) return kRecordCutShort;
  } else {
    int8_t dh = 0, dv = 0;
    if (!data.ReadS8(dh) || !data.ReadS8(dv)) return kRecordCutShort;
    end = start;
    end.x = start.x + dh;
    end.y = start.y - dv;
    end.z = 0.0;
  }
  const VectorPoint ends[2] = {start, end};
  if (Status gathered; GatheredForSmoothing(reader, ends, 2, &gathered)) {
    reader->penPosition = end;
    return gathered;
  }
  // A line to where the pen stands is a dot of the pen's size.
  const Status result = AddLine(reader, start, end);
  reader->penPosition = end;
  return result;
}

Status HandleRect(VectorReader* reader) {
  const int32_t opcode = reader->stream.opcode;
  RETURN_IF_FAILED(TakeShapeRectangle(reader));
  return AddBoxShape(reader, LastBox(*reader), VerbOf(opcode));
}

Status HandleRoundRect(VectorReader* reader) {
  const int32_t opcode = reader->stream.opcode;
  RETURN_IF_FAILED(TakeShapeRectangle(reader));
  const Box box = LastBox(*reader);
  const Verb verb = VerbOf(opcode);
  if (!Draws(*reader, box, verb)) return kSuccess;
  const double ovalWidth = std::min<double>(reader->ovalWidth, box.Width());
  const double ovalHeight = std::min<double>(reader->ovalHeight, box.Height());
  if (verb != Verb::kFrame) return AddRoundRect(reader, box, verb, ovalWidth, ovalHeight);
  if (PenFillsShape(*reader, box)) return AddRoundRect(reader, box, Verb::kPaint, ovalWidth, ovalHeight);
  // The pen's middle runs on the oval inset by half the pen.
  return AddRoundRect(reader, FrameBox(*reader, box), verb, ovalWidth - reader->penWidth,
                      ovalHeight - reader->penHeight);
}

Status HandleOval(VectorReader* reader) {
  const int32_t opcode = reader->stream.opcode;
  RETURN_IF_FAILED(TakeShapeRectangle(reader));
  const Box box = LastBox(*reader);
  const Verb verb = VerbOf(opcode);
  if (!Draws(*reader, box, verb)) return kSuccess;
  if (verb != Verb::kFrame) return AddOval(reader, box, verb);
  if (PenFillsShape(*reader, box)) return AddOval(reader, box, Verb::kPaint);
  return AddOval(reader, FrameBox(*reader, box), verb);
}

Status HandleArc(VectorReader* reader) {
  const int32_t opcode = reader->stream.opcode;
  BigEndianReader data = OpcodeDataReader(reader->stream);
  if (!IsSameForm(opcode) && !ReadLastRectangle(reader, data)) return kRecordCutShort;
  int16_t startAngle = 0, arcAngle = 0;
  if (!data.ReadS16(startAngle) || !data.ReadS16(arcAngle)) return kRecordCutShort;
  const Verb verb = VerbOf(opcode);
  Box box = LastBox(*reader);
  if (!Draws(*reader, box, verb) || arcAngle == 0) return kSuccess;

  // The arc of the oval in the rectangle. Picture angles run clockwise from
  // twelve o'clock, the object's counter-clockwise from three o'clock.
  const double start = 90.0 - startAngle;
  const double sweep = -static_cast<double>(arcAngle);
  if (verb == Verb::kFrame) {
    if (!PenFillsShape(*reader, box)) box = FrameBox(*reader, box);
  }
  const double rx = box.Width() / 2, ry = box.Height() / 2;
  VectorPoint centre{};
  centre.x = box.left + rx;
  centre.y = box.top - ry;
  if (verb == Verb::kFrame && rx == ry) {
    VectorArcObject arc;
    PrepareObject(*reader, arc, VECTOR_ARC);
    arc.centre = centre;
    arc.pen = OutlinePen(*reader);
    arc.radius = rx;
    arc.startAngle = start;
    arc.sweep = sweep;
    return AddToDrawing(reader, VECTOR_ARC, &arc);
  }
  // An arc of an ellipse, or the wedge that the other verbs cover.
  const int32_t type = verb == Verb::kFrame ? VECTOR_ELLIPTIC_ARC : VECTOR_PIE;
  VectorClosedArcObject arc;
  PrepareObject(*reader, arc, type);
  arc.centre = centre;
  SetPenAndBrush(*reader, arc, verb);
  arc.radiusX = rx;
  arc.radiusY = ry;
  arc.startAngle = start;
  arc.sweep = sweep;
  return AddToDrawing(reader, type, &arc);
}

Status HandlePoly(VectorReader* reader) {
  const size_t length = DataLength(*reader);
  if (length < kPolygonHeaderBytes) return kSuccess;
  BigEndianReader data = OpcodeDataReader(reader->stream);
  uint16_t size = 0;
  if (!data.ReadU16(size) || !data.Skip(8)) return kSuccess;
  const int32_t count = (static_cast<int32_t>(size) - 2) / 4 - 2;
  if (count < 2) return kSuccess;
  // The count comes from the record's size; its points must be in the data.
  if (static_cast<size_t>(count) > data.remaining() / kPolygonPointBytes) return kSuccess;
  const Verb verb = VerbOf(reader->stream.opcode);
  if (verb == Verb::kNone || (verb == Verb::kFrame && !PenDraws(*reader))) return kSuccess;

  RETURN_IF_FAILED(ReservePolygonPoints(reader, count));
  VectorPoint* points = PointsIn(reader->polygonPoints);
  for (int32_t i = 0; i < count; ++i) {
    if (!ReadPoint(data, points[i])) return kSuccess;
  }
  if (Status gathered; GatheredForSmoothing(reader, points, count, &gathered)) return gathered;
  if (verb == Verb::kFrame) {
    // The lines between the points as the pen draws them; the last point is
    // joined to the first only when the polygon repeats it.
    if (count == 2) return AddLine(reader, points[0], points[1]);
    for (int32_t i = 0; i < count; ++i) points[i] = PenCentre(*reader, points[i]);
  } else if (count == 2) {
    return kSuccess;  // no area
  }

  VectorPolygonObject polygon;
  PrepareObject(*reader, polygon, VECTOR_POLYGON);
  polygon.points = points;
  polygon.count = count;
  SetPenAndBrush(*reader, polygon, verb);
  polygon.closed = verb == Verb::kFrame ? 0 : 1;
  return AddToDrawing(reader, VECTOR_POLYGON, &polygon);
}

namespace {

// Regions: a rectangular region is its bounding box; one with scan-line data
// is the union of its spans (region_rects.h).
constexpr int32_t kPointsPerRectangle = 5;

// Spans [left, right) of one band, sorted and apart.
struct Span {
  int32_t left, right;
};

// out := a minus b; both sorted and apart. Returns the count.
int32_t SpanDifference(const Span* a, int32_t na, const Span* b, int32_t nb, Span* out) {
  int32_t n = 0, j = 0;
  for (int32_t i = 0; i < na; ++i) {
    int32_t left = a[i].left;
    const int32_t right = a[i].right;
    while (j < nb && b[j].right <= left) ++j;
    for (int32_t k = j; k < nb && b[k].left < right && left < right; ++k) {
      if (b[k].left > left) out[n++] = {left, b[k].left};
      left = std::max(left, b[k].right);
    }
    if (left < right) out[n++] = {left, right};
  }
  return n;
}

// out := the union of the lists, sorted and apart. Returns the count.
int32_t SpanUnion(const Span* const* lists, const int32_t* counts, int32_t lists_n, Span* out) {
  int32_t n = 0;
  int32_t at[3] = {0, 0, 0};
  for (;;) {
    int32_t pick = -1;
    for (int32_t l = 0; l < lists_n; ++l) {
      if (at[l] < counts[l] && (pick < 0 || lists[l][at[l]].left < lists[pick][at[pick]].left)) pick = l;
    }
    if (pick < 0) return n;
    const Span next = lists[pick][at[pick]++];
    if (n > 0 && next.left <= out[n - 1].right)
      out[n - 1].right = std::max(out[n - 1].right, next.right);
    else
      out[n++] = next;
  }
}

// What frameRgn covers: the pixels of the region within the pen's size of
// its outside. Per band: the ends of its spans (the pen's width), and, in
// its top and bottom rows (the pen's height), what the band above or below
// does not cover. Exact where bands are at least as tall as the pen.
Status FrameRegionRects(const VectorReader& reader, RegionRects& region, RegionRects& frame) {
  RegionRect* r = region.at();
  int32_t widest = 1;
  for (int32_t i = 0, run = 0; i < region.count; ++i) {
    run = i > 0 && r[i].top == r[i - 1].top ? run + 1 : 1;
    widest = std::max(widest, run);
  }
  // Each band gives at most three row ranges of at most 4 * widest spans.
  const int64_t capacity = std::min<int64_t>(int64_t{region.count} * 12 + 12, kMaxRegionRectangles);
  RETURN_IF_FAILED(frame.block.Allocate(static_cast<int32_t>(capacity * sizeof(RegionRect))));
  KernelBlock scratch;
  RETURN_IF_FAILED(scratch.Allocate(widest * 16 * static_cast<int32_t>(sizeof(Span))));
  Span* above = reinterpret_cast<Span*>(scratch.bytes());
  Span* band = above + widest;
  Span* below = band + widest;
  Span* inner = below + widest;
  Span* sides = inner + widest;        // up to 2 * widest
  Span* top = sides + 2 * widest;      // up to 2 * widest
  Span* bottom = top + 2 * widest;     // up to 2 * widest
  Span* joined = bottom + 2 * widest;  // up to 6 * widest
  const int32_t w = reader.penWidth, h = reader.penHeight;
  RegionRect* out = frame.at();
  frame.count = 0;
  int32_t nAbove = 0, aboveBottom = INT32_MIN;
  for (int32_t i = 0; i < region.count;) {
    int32_t end = i;
    while (end < region.count && r[end].top == r[i].top) ++end;
    const int32_t y0 = r[i].top, y1 = r[i].bottom;
    int32_t nBand = 0, nInner = 0;
    for (int32_t k = i; k < end; ++k) {
      band[nBand++] = {r[k].left, r[k].right};
      if (r[k].left + w < r[k].right - w) inner[nInner++] = {r[k].left + w, r[k].right - w};
    }
    int32_t nBelow = 0;
    if (end < region.count && r[end].top == y1) {
      for (int32_t k = end; k < region.count && r[k].top == y1; ++k) below[nBelow++] = {r[k].left, r[k].right};
    }
    const int32_t nAboveHere = aboveBottom == y0 ? nAbove : 0;
    const int32_t nSides = SpanDifference(band, nBand, inner, nInner, sides);
    const int32_t nTop = SpanDifference(band, nBand, above, nAboveHere, top);
    const int32_t nBottom = SpanDifference(band, nBand, below, nBelow, bottom);
    const int32_t topEnd = std::min(y0 + h, y1), bottomStart = std::max(y1 - h, y0);
    int32_t cuts[4] = {y0, std::min(topEnd, bottomStart), std::max(topEnd, bottomStart), y1};
    for (int32_t c = 0; c < 3; ++c) {
      if (cuts[c + 1] <= cuts[c]) continue;
      const Span* lists[3] = {sides, top, bottom};
      const int32_t counts[3] = {nSides, cuts[c] < topEnd ? nTop : 0, cuts[c] >= bottomStart ? nBottom : 0};
      const int32_t n = SpanUnion(lists, counts, 3, joined);
      for (int32_t k = 0; k < n && frame.count < capacity; ++k) {
        out[frame.count++] = {cuts[c], joined[k].left, cuts[c + 1], joined[k].right};
      }
    }
    for (int32_t k = 0; k < nBand; ++k) above[k] = band[k];
    nAbove = nBand;
    aboveBottom = y1;
    i = end;
  }
  return kSuccess;
}

// The rectangles as one path, covered by the brush.
Status AddRegionPath(VectorReader* reader, RegionRects& rects, const VectorBrush& brush) {
  if (rects.count == 0) return kSuccess;
  const int32_t count = rects.count * kPointsPerRectangle;
  KernelBlock points, types;
  RETURN_IF_FAILED(points.Allocate(count * static_cast<int32_t>(sizeof(VectorPoint))));
  RETURN_IF_FAILED(types.Allocate(count));
  auto* point = reinterpret_cast<VectorPoint*>(points.bytes());
  uint8_t* type = types.bytes();
  std::memset(points.bytes(), 0, static_cast<size_t>(count) * sizeof(VectorPoint));
  const RegionRect* r = rects.at();
  for (int32_t i = 0, n = 0; i < rects.count; ++i) {
    const int32_t corners[kPointsPerRectangle][2] = {{r[i].top, r[i].left},
                                                     {r[i].top, r[i].right},
                                                     {r[i].bottom, r[i].right},
                                                     {r[i].bottom, r[i].left},
                                                     {r[i].top, r[i].left}};
    for (int32_t k = 0; k < kPointsPerRectangle; ++k, ++n) {
      point[n] = DrawingPoint(corners[k][0], corners[k][1]);
      type[n] = k == 0                        ? VECTOR_SEGMENT_MOVE
                : k + 1 < kPointsPerRectangle ? VECTOR_SEGMENT_LINE
                                              : VECTOR_SEGMENT_LINE_CLOSE;
    }
  }
  VectorPathObject path;
  PrepareObject(*reader, path, VECTOR_PATH);
  path.points = point;
  path.count = count;
  path.segmentTypes = type;
  path.pen = reader->invisiblePen;
  path.brush = brush;
  return AddToDrawing(reader, VECTOR_PATH, &path);
}

// A region that covers its area: a region object of its own bytes, which
// costs what the file holds however many spans its bands make.
Status AddRegionObject(VectorReader* reader, size_t bytes, Verb verb) {
  VectorRegionObject region;
  PrepareObject(*reader, region, VECTOR_REGION);
  region.data = const_cast<uint8_t*>(reader->stream.data);  // the library copies the bytes
  region.bytes = static_cast<int32_t>(bytes);
  region.pen = reader->invisiblePen;
  region.brush = AreaBrush(*reader, verb);
  return AddToDrawing(reader, VECTOR_REGION, &region);
}

Status AddRegion(VectorReader* reader, Verb verb, size_t size) {
  BigEndianReader scanLines = OpcodeDataReader(reader->stream);
  if (!scanLines.Skip(kRegionHeaderBytes)) return kSuccess;
  if (verb != Verb::kFrame) return AddRegionObject(reader, std::min(size, DataLength(*reader)), verb);
  RegionRects rects;
  RETURN_IF_FAILED(DecodeRegionRects(scanLines, rects));
  RegionRects frame;
  RETURN_IF_FAILED(FrameRegionRects(*reader, rects, frame));
  // The frame covers its pixels in the pen, as painting them would.
  return AddRegionPath(reader, frame, AreaBrush(*reader, Verb::kPaint));
}

}  // namespace

Status HandleRegion(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  uint16_t size = 0;
  PictRect bounds;
  if (!data.ReadU16(size) || !data.ReadRectSigned(bounds)) return kSuccess;
  const Verb verb = VerbOf(reader->stream.opcode);
  const Box box{static_cast<double>(bounds.left), static_cast<double>(-bounds.top), static_cast<double>(bounds.right),
                static_cast<double>(-bounds.bottom)};
  if (!Draws(*reader, box, verb)) return kSuccess;
  if (size <= kRegionHeaderBytes) return AddBoxShape(reader, box, verb);
  return AddRegion(reader, verb, size);
}

}  // namespace pict
