// Lines, rectangles, ovals, arcs and polygons as objects of the drawing's
// single layer, with the reader's pens and brushes chosen by drawing verb.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernel_io/kernel_io.h"
#include "pict_vector_read/opcode_stream.h"
#include "pict_vector_read/vector_handlers.h"

namespace pict {
namespace {

constexpr size_t kRectBytes = 8;
constexpr size_t kArcBytes = 12;      // rectangle, start angle, arc angle
constexpr size_t kArcAngleBytes = 4;  // the Same forms: the angles alone
constexpr size_t kLineBytes = 8;
constexpr size_t kShortLineBytes = 6;
constexpr size_t kLineFromBytes = 4;
constexpr size_t kShortLineFromBytes = 2;

// A polygon record: size (2), bounding box (8), then points of 4 bytes.
constexpr size_t kPolygonHeaderBytes = 10;
constexpr size_t kPolygonPointBytes = 4;

constexpr int32_t kLineOpcode = 0x20;
constexpr int32_t kLineFromOpcode = 0x21;
constexpr int32_t kRoundRectOffset = 0x10;  // 0x4x becomes 0x3x

constexpr const char kLayerName[] = "0";

// The Same forms (0x38, 0x58, 0x68 ...) reuse the last rectangle.
bool IsSameForm(int32_t opcode) { return (opcode & 0x08) != 0; }

// The verb is the opcode's low three bits: 0 frame, 1 paint, 4 fill.
enum class Verb { kFrame, kPaint, kFill };

Verb VerbOf(int32_t opcode) {
  switch (opcode & 0x07) {
    case 0:
      return Verb::kFrame;
    case 1:
      return Verb::kPaint;
    default:
      return Verb::kFill;
  }
}

const VectorPen& PenFor(const VectorReader& reader, Verb verb) {
  return verb == Verb::kFill ? reader.invisiblePen : reader.outlinePen;
}

const VectorBrush& BrushFor(const VectorReader& reader, Verb verb) {
  return verb == Verb::kFrame ? reader.hollowBrush : reader.fillBrush;
}

// A record zeroed, prepared by the library, then given its size and type.
template <typename Record>
void PrepareObject(const VectorReader& reader, Record& record, int32_t type) {
  std::memset(&record, 0, sizeof record);
  (void)reader.binding.initObject(&record);
  record.header.size = static_cast<int32_t>(sizeof record);
  record.header.type = type;
}

size_t DataLength(const VectorReader& reader) {
  return reader.stream.length > 0 ? static_cast<size_t>(reader.stream.length) : 0;
}

// The rectangle of a read form becomes the last rectangle.
bool ReadLastRectangle(VectorReader* reader, BigEndianReader& data) {
  PictRect rect;
  if (!data.ReadRectSigned(rect)) return false;
  reader->lastRectangle[0] = DrawingPoint(rect.top, rect.left);
  reader->lastRectangle[1] = DrawingPoint(rect.bottom, rect.right);
  return true;
}

struct Radii {
  double x;
  double y;
};

Radii LastRectangleRadii(const VectorReader& reader) {
  const VectorPoint& a = reader.lastRectangle[0];
  const VectorPoint& b = reader.lastRectangle[1];
  return {std::fabs(b.x - a.x) / 2, std::fabs(b.y - a.y) / 2};
}

bool ReadPoint(BigEndianReader& data, VectorPoint& point) {
  int16_t v = 0, h = 0;
  if (!data.ReadS16(v) || !data.ReadS16(h)) return false;
  point = DrawingPoint(v, h);
  return true;
}

Status AddLine(VectorReader* reader, const VectorPoint& start, const VectorPoint& end) {
  VectorLineObject line;
  PrepareObject(*reader, line, VECTOR_LINE);
  (void)reader->binding.pointCopy(&line.start, &start);
  (void)reader->binding.pointCopy(&line.end, &end);
  line.pen = reader->outlinePen;
  return AddToDrawing(reader, VECTOR_LINE, &line);
}

// The reader's polygon block holds at least `count` points; it only grows.
Status ReservePolygonPoints(VectorReader* reader, int32_t count) {
  if (count <= reader->polygonCapacity) return kSuccess;
  if (reader->polygonPoints) KernelFree(reader->polygonPoints);
  reader->polygonPoints = nullptr;
  reader->polygonCapacity = 0;
  KernelBlock block;
  RETURN_IF_FAILED(block.Allocate(count * static_cast<int32_t>(sizeof(VectorPoint))));
  reader->polygonPoints = static_cast<VectorPoint*>(block.Release());
  reader->polygonCapacity = count;
  return kSuccess;
}

// The rectangle of a rectangle or oval opcode: the read forms set the last
// rectangle from their 8 bytes, the Same forms use it as it stands. False
// (nothing to draw) when the data has another length.
bool TakeShapeRectangle(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  if (IsSameForm(reader->stream.opcode)) return DataLength(*reader) == 0;
  return DataLength(*reader) == kRectBytes && ReadLastRectangle(reader, data);
}

}  // namespace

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
    reader->layerCreated = 1;
  }
  return reader->binding.addObject(reader->drawing, nullptr, type, record, 0);
}

Status HandleLine(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  VectorPoint start{}, end{};
  if (reader->stream.opcode == kLineOpcode) {
    if (DataLength(*reader) != kLineBytes) return kSuccess;
    if (!ReadPoint(data, start) || !ReadPoint(data, end)) return kSuccess;
  } else {
    if (DataLength(*reader) != kShortLineBytes) return kSuccess;
    int16_t v = 0, h = 0;
    int8_t dh = 0, dv = 0;
    if (!data.ReadS16(v) || !data.ReadS16(h) || !data.ReadS8(dh) || !data.ReadS8(dv)) return kSuccess;
    start = DrawingPoint(v, h);
    end = DrawingPoint(v + dv, h + dh);
  }
  reader->penPosition = end;
  return AddLine(reader, start, end);
}

Status HandleLineFrom(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  const VectorPoint start = reader->penPosition;
  VectorPoint end{};
  if (reader->stream.opcode == kLineFromOpcode) {
    if (DataLength(*reader) != kLineFromBytes || !ReadPoint(data, end)) return kSuccess;
    if (end.x == start.x && end.y == start.y) return kSuccess;
  } else {
    int8_t dh = 0, dv = 0;
    if (DataLength(*reader) != kShortLineFromBytes || !data.ReadS8(dh) || !data.ReadS8(dv)) return kSuccess;
    if (dh == 0 && dv == 0) return kSuccess;
    end = start;
    end.x = start.x + dh;
    end.y = start.y - dv;
    end.z = 0.0;
  }
  const Status result = AddLine(reader, start, end);
  reader->penPosition = end;
  return result;
}

Status HandleRect(VectorReader* reader) {
  const int32_t opcode = reader->stream.opcode;
  if (!TakeShapeRectangle(reader)) return kSuccess;
  const Verb verb = VerbOf(opcode);
  VectorRectObject rect;
  PrepareObject(*reader, rect, VECTOR_RECTANGLE);
  (void)reader->binding.pointCopy(&rect.corner1, &reader->lastRectangle[0]);
  (void)reader->binding.pointCopy(&rect.corner2, &reader->lastRectangle[1]);
  rect.pen = PenFor(*reader, verb);
  rect.brush = BrushFor(*reader, verb);
  return AddToDrawing(reader, VECTOR_RECTANGLE, &rect);
}

Status HandleRoundRect(VectorReader* reader) {
  // The corner oval is not kept: a rounded rectangle is drawn square.
  reader->stream.opcode -= kRoundRectOffset;
  return HandleRect(reader);
}

Status HandleOval(VectorReader* reader) {
  const int32_t opcode = reader->stream.opcode;
  if (!TakeShapeRectangle(reader)) return kSuccess;
  const Verb verb = VerbOf(opcode);
  const Radii radii = LastRectangleRadii(*reader);
  const VectorPoint& corner = reader->lastRectangle[0];
  VectorEllipseObject ellipse;
  PrepareObject(*reader, ellipse, VECTOR_ELLIPSE);
  ellipse.centre.x = corner.x + radii.x;
  ellipse.centre.y = corner.y - radii.y;
  ellipse.centre.z = 0.0;
  ellipse.pen = PenFor(*reader, verb);
  ellipse.brush = BrushFor(*reader, verb);
  ellipse.radiusX = radii.x;
  ellipse.radiusY = radii.y;
  return AddToDrawing(reader, VECTOR_ELLIPSE, &ellipse);
}

Status HandleArc(VectorReader* reader) {
  const int32_t opcode = reader->stream.opcode;
  BigEndianReader data = OpcodeDataReader(reader->stream);
  if (IsSameForm(opcode)) {
    if (DataLength(*reader) != kArcAngleBytes) return kSuccess;
  } else if (DataLength(*reader) != kArcBytes || !ReadLastRectangle(reader, data)) {
    return kSuccess;
  }
  int16_t startAngle = 0, arcAngle = 0;
  if (!data.ReadS16(startAngle) || !data.ReadS16(arcAngle)) return kSuccess;

  // The arc is circular: the largest circle in the rectangle's top-left
  // corner. Picture angles run clockwise from twelve o'clock, the object's
  // counter-clockwise from three o'clock.
  const Radii radii = LastRectangleRadii(*reader);
  const double radius = radii.x > radii.y ? radii.y : radii.x;
  const VectorPoint& corner = reader->lastRectangle[0];
  VectorArcObject arc;
  PrepareObject(*reader, arc, VECTOR_ARC);
  arc.centre.x = corner.x + radius;
  arc.centre.y = corner.y - radius;
  arc.centre.z = 0.0;
  arc.pen = reader->outlinePen;
  arc.radius = radius;
  arc.startAngle = 90.0 - startAngle;
  arc.sweep = -static_cast<double>(arcAngle);
  return AddToDrawing(reader, VECTOR_ARC, &arc);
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

  RETURN_IF_FAILED(ReservePolygonPoints(reader, count));
  for (int32_t i = 0; i < count; ++i) {
    if (!ReadPoint(data, reader->polygonPoints[i])) return kSuccess;
  }
  if (count == 2) return AddLine(reader, reader->polygonPoints[0], reader->polygonPoints[1]);

  const Verb verb = VerbOf(reader->stream.opcode);
  VectorPolygonObject polygon;
  PrepareObject(*reader, polygon, VECTOR_POLYGON);
  polygon.points = reader->polygonPoints;
  polygon.count = count;
  polygon.pen = PenFor(*reader, verb);
  polygon.brush = BrushFor(*reader, verb);
  polygon.closed = 1;
  return AddToDrawing(reader, VECTOR_POLYGON, &polygon);
}

}  // namespace pict
