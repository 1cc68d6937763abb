// Picture comments that change what QuickDraw devices show, and Origin.
//
// TextBegin (150) turns the text that follows by its angle (degrees,
// clockwise) about the point that TextCenter (154) sets, an offset from the
// position of the first text after it, until TextEnd (151); the texts that
// follow the first (the DHText that continues a LongText, the next lines)
// turn about the same point (text_handlers.cpp). TextIsPostScript (194)
// says that the text up to PostScriptEnd (191) is PostScript code that
// printers run: it is not drawn. SetLineWidth (182) scales the pen's width by a fraction
// (its point as v / h; 1 / 1 is the pen as it is), so that pens finer than
// a unit are drawn so at larger sizes. PolyBegin, PolySmooth, PolyClose,
// PolyIgnore and PolyEnd (160 to 165) draw a smoothed polygon as its smooth
// curve (below). Other comments change nothing.
// Origin moves the coordinates of everything drawn after it by (-dh, -dv):
// the picture was recorded after SetOrigin.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "format/opcodes.h"
#include "format/picture_comments.h"
#include "kernel_io/kernel_io.h"
#include "pict_vector_read/opcode_stream.h"
#include "pict_vector_read/vector_handlers.h"

namespace pict {
namespace {
constexpr int32_t kSmoothFrame = 1;
constexpr int32_t kSmoothFill = 2;
constexpr int32_t kSmoothClose = 4;

VectorPoint Between(const VectorPoint& a, const VectorPoint& b, double t) {
  VectorPoint p{};
  p.x = a.x + (b.x - a.x) * t;
  p.y = a.y + (b.y - a.y) * t;
  return p;
}

// The smooth curve of the gathered control polygon: the quadratic B-spline
// whose pieces run from the middle of one edge to the middle of the next
// about the vertex between them (an open curve starts and ends at the first
// and last points), as cubic segments of a path.
Status AddSmoothCurve(VectorReader* reader) {
  int32_t n = reader->smoothCount;
  const bool closed = reader->polyClosed || (reader->polySmoothVerb & kSmoothClose) != 0;
  // A closed polygon that repeats its first point ends before it.
  if (closed && n > 1 && PointsIn(reader->smoothPoints)[n - 1].x == PointsIn(reader->smoothPoints)[0].x &&
      PointsIn(reader->smoothPoints)[n - 1].y == PointsIn(reader->smoothPoints)[0].y)
    --n;
  const bool fill = (reader->polySmoothVerb & kSmoothFill) != 0;
  const bool frame = (reader->polySmoothVerb & kSmoothFrame) != 0 || !fill;
  if (n < 3) return kSuccess;
  const VectorPoint* p = PointsIn(reader->smoothPoints);
  const int32_t pieces = closed ? n : n - 2;
  const int32_t count = 1 + 3 * pieces + (closed ? 0 : 2);
  KernelBlock points, types;
  RETURN_IF_FAILED(points.Allocate(count * static_cast<int32_t>(sizeof(VectorPoint))));
  RETURN_IF_FAILED(types.Allocate(count));
  auto* out = reinterpret_cast<VectorPoint*>(points.bytes());
  uint8_t* type = types.bytes();
  int32_t k = 0;
  auto put = [&](const VectorPoint& point, uint8_t t) {
    out[k] = point;
    out[k].z = 0;
    type[k++] = t;
  };
  auto at = [&](int32_t i) -> const VectorPoint& { return p[(i % n + n) % n]; };
  const VectorPoint start = closed ? Between(at(-1), at(0), 0.5) : p[0];
  put(start, VECTOR_SEGMENT_MOVE);
  if (!closed) put(Between(p[0], p[1], 0.5), VECTOR_SEGMENT_LINE);
  for (int32_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
    const VectorPoint from = Between(at(i - 1), at(i), 0.5), to = Between(at(i), at(i + 1), 0.5);
    const bool last = closed && i == n - 1;
    put(Between(from, at(i), 2.0 / 3), VECTOR_SEGMENT_BEZIER);
    put(Between(to, at(i), 2.0 / 3), VECTOR_SEGMENT_BEZIER);
    put(to, last ? VECTOR_SEGMENT_BEZIER_CLOSE : VECTOR_SEGMENT_BEZIER);
  }
  if (!closed) put(p[n - 1], VECTOR_SEGMENT_LINE);
  if (frame) {
    // The pen hangs below and to the right of the points it is drawn at.
    for (int32_t i = 0; i < k; ++i) {
      out[i].x += reader->penWidth / 2.0;
      out[i].y -= reader->penHeight / 2.0;
    }
  }
  VectorPathObject path;
  std::memset(&path, 0, sizeof path);
  (void)reader->binding.initObject(&path);
  path.header.size = sizeof path;
  path.header.type = VECTOR_PATH;
  path.points = out;
  path.count = k;
  path.segmentTypes = type;
  path.pen = frame ? reader->outlinePen : reader->invisiblePen;
  path.brush = reader->hollowBrush;
  if (fill) {
    path.brush = reader->fillBrush;
    SetBrushPattern(*reader, reader->fillPattern, VECTOR_MODE_PATTERN, path.brush);
  }
  return AddToDrawing(reader, VECTOR_PATH, &path);
}

void Move(const VectorReader& reader, VectorPoint& point) {
  point.x -= reader.originH;
  point.y += reader.originV;
}

}  // namespace

Status HandleComment(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  uint16_t kind = 0, size = 0;
  if (!data.ReadU16(kind)) return kSuccess;
  if (reader->stream.opcode != kOpShortComment && !data.ReadU16(size)) return kSuccess;
  switch (kind) {
    case kCommentTextBegin: {
      uint8_t justification = 0, flip = 0;
      int16_t angle = 0;
      if (size < kTextBeginBytes || !data.ReadU8(justification) || !data.ReadU8(flip) || !data.ReadS16(angle))
        return kSuccess;
      reader->textTurned = true;
      reader->textAngle = angle;
      reader->textCentreX = reader->textCentreY = 0;
      reader->textCentreFixed = false;
      return kSuccess;
    }
    case kCommentTextCenter: {
      int32_t dv = 0, dh = 0;
      if (size < kTextCenterBytes || !data.ReadS32(dv) || !data.ReadS32(dh)) return kSuccess;
      reader->textCentreX = dh / 65536.0;
      reader->textCentreY = dv / 65536.0;
      reader->textCentreFixed = false;
      return kSuccess;
    }
    case kCommentTextEnd:
      reader->textTurned = false;
      reader->textCentreFixed = false;
      return kSuccess;
    case kCommentPolyBegin:
      reader->polyOpen = true;
      reader->polyIgnoring = false;
      reader->polySmoothVerb = 0;
      reader->polyClosed = false;
      reader->smoothCount = 0;
      return kSuccess;
    case kCommentPolySmooth: {
      uint8_t verb = 0;
      if (!reader->polyOpen || size < 1 || !data.ReadU8(verb)) return kSuccess;
      reader->polySmoothVerb = verb | 0x100;  // set even for a verb of 0
      return kSuccess;
    }
    case kCommentPolyClose:
      reader->polyClosed = true;
      return kSuccess;
    case kCommentPolyIgnore:
      if (reader->polySmoothVerb != 0) reader->polyIgnoring = true;
      return kSuccess;
    case kCommentPolyEnd: {
      const bool smooth = reader->polySmoothVerb != 0;
      Status added = kSuccess;
      if (smooth) added = AddSmoothCurve(reader);
      reader->polyOpen = false;
      reader->polyIgnoring = false;
      reader->polySmoothVerb = 0;
      reader->smoothCount = 0;
      return added;
    }
    case kCommentTextIsPostScript:
      reader->textIsPostScript = true;
      return kSuccess;
    case kCommentPostScriptEnd:
      reader->textIsPostScript = false;
      return kSuccess;
    case kCommentSetLineWidth: {
      int16_t v = 0, h = 0;
      if (size < kLineWidthBytes || !data.ReadS16(v) || !data.ReadS16(h)) return kSuccess;
      if (h <= 0 || v <= 0) return kSuccess;
      reader->lineWidthScale = static_cast<double>(v) / h;
      RefreshPens(reader);
      return kSuccess;
    }
    default:
      return kSuccess;
  }
}

bool GatheredForSmoothing(VectorReader* reader, const VectorPoint* points, int32_t count, Status* status) {
  *status = kSuccess;
  if (!reader->polyOpen || reader->polySmoothVerb == 0) return false;
  if (reader->polyIgnoring) return true;
  if (static_cast<size_t>(reader->smoothCount + count) * sizeof(VectorPoint) >
      static_cast<size_t>(reader->smoothPoints.size())) {
    const int32_t capacity = std::max(64, 2 * (reader->smoothCount + count));
    KernelBlock grown;
    *status = grown.Allocate(capacity * static_cast<int32_t>(sizeof(VectorPoint)));
    if (!status->ok()) return true;
    if (reader->smoothCount > 0)
      std::memcpy(grown.bytes(), reader->smoothPoints.get(),
                  static_cast<size_t>(reader->smoothCount) * sizeof(VectorPoint));
    reader->smoothPoints = std::move(grown);
  }
  for (int32_t i = 0; i < count; ++i) {
    // A line that starts where the last one ended adds its end alone.
    const VectorPoint& point = points[i];
    if (reader->smoothCount > 0) {
      const VectorPoint& last = PointsIn(reader->smoothPoints)[reader->smoothCount - 1];
      if (last.x == point.x && last.y == point.y) continue;
    }
    PointsIn(reader->smoothPoints)[reader->smoothCount++] = point;
  }
  return true;
}

Status HandleOrigin(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  int16_t dh = 0, dv = 0;
  static_assert(TableDataSize(0x0C) == 4);  // Origin: dh, dv
  if (!data.ReadS16(dh) || !data.ReadS16(dv)) return kRecordCutShort;
  reader->originH += dh;
  reader->originV += dv;
  return kSuccess;
}

void MoveByOrigin(const VectorReader& reader, int32_t type, void* record) {
  if (reader.originH == 0 && reader.originV == 0) return;
  auto* bytes = static_cast<uint8_t*>(record);
  switch (type) {
    case VECTOR_LINE: {
      auto* o = reinterpret_cast<VectorLineObject*>(bytes);
      Move(reader, o->start);
      Move(reader, o->end);
      return;
    }
    case VECTOR_RECTANGLE: {
      auto* o = reinterpret_cast<VectorRectObject*>(bytes);
      Move(reader, o->corner1);
      Move(reader, o->corner2);
      return;
    }
    case VECTOR_ROUND_RECT: {
      auto* o = reinterpret_cast<VectorRoundRectObject*>(bytes);
      Move(reader, o->corner1);
      Move(reader, o->corner2);
      return;
    }
    case VECTOR_ELLIPSE:
      Move(reader, reinterpret_cast<VectorEllipseObject*>(bytes)->centre);
      return;
    case VECTOR_ARC:
      Move(reader, reinterpret_cast<VectorArcObject*>(bytes)->centre);
      return;
    case VECTOR_ELLIPTIC_ARC:
    case VECTOR_PIE:
      Move(reader, reinterpret_cast<VectorClosedArcObject*>(bytes)->centre);
      return;
    case VECTOR_POLYGON: {
      auto* o = reinterpret_cast<VectorPolygonObject*>(bytes);
      for (int32_t i = 0; o->points && i < o->count; ++i) Move(reader, o->points[i]);
      return;
    }
    case VECTOR_PATH: {
      auto* o = reinterpret_cast<VectorPathObject*>(bytes);
      for (int32_t i = 0; o->points && i < o->count; ++i) Move(reader, o->points[i]);
      return;
    }
    case VECTOR_TEXT:
      Move(reader, reinterpret_cast<VectorTextObject*>(bytes)->position);
      return;
    case VECTOR_IMAGE: {
      auto* o = reinterpret_cast<VectorImageObject*>(bytes);
      Move(reader, o->corner1);
      Move(reader, o->corner2);
      for (int32_t i = 0; o->clip && i < o->clipCount; ++i) {
        o->clip[i].x1 -= reader.originH;
        o->clip[i].x2 -= reader.originH;
        o->clip[i].y1 += reader.originV;
        o->clip[i].y2 += reader.originV;
      }
      return;
    }
    case VECTOR_CLIP: {
      auto* o = reinterpret_cast<VectorClipObject*>(bytes);
      for (int32_t i = 0; o->rects && i < o->count; ++i) {
        o->rects[i].x1 -= reader.originH;
        o->rects[i].x2 -= reader.originH;
        o->rects[i].y1 += reader.originV;
        o->rects[i].y2 += reader.originV;
      }
      return;
    }
    case VECTOR_REGION:
      Move(reader, reinterpret_cast<VectorRegionObject*>(bytes)->origin);
      return;
    default:
      return;
  }
}

}  // namespace pict
