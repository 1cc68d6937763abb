// Picture comments that change what QuickDraw devices show, and Origin.
//
// TextBegin (150) turns the text that follows by its angle (degrees,
// clockwise) about the point that TextCenter (154) sets, an offset from each
// text's own position, until TextEnd (151). TextIsPostScript (194) says that
// the text up to PostScriptEnd (191) is PostScript code that printers run:
// it is not drawn. SetLineWidth (182) scales the pen's width by a fraction
// (its point as v / h; 1 / 1 is the pen as it is), so that pens finer than
// a unit are drawn so at larger sizes. Other comments change nothing.
// Origin moves the coordinates of everything drawn after it by (-dh, -dv):
// the picture was recorded after SetOrigin.
#include <cmath>
#include <cstring>

#include "pict_vector_read/opcode_stream.h"
#include "pict_vector_read/vector_handlers.h"

namespace pict {
namespace {

constexpr int32_t kShortCommentOpcode = 0xA0;
constexpr uint16_t kTextBegin = 150;
constexpr uint16_t kTextEnd = 151;
constexpr uint16_t kTextCenter = 154;
constexpr uint16_t kSetLineWidth = 182;
constexpr uint16_t kPostScriptEnd = 191;
constexpr uint16_t kTextIsPostScript = 194;

constexpr size_t kTextBeginBytes = 6;   // justification, flip, angle (16 bits), two reserved bytes
constexpr size_t kTextCenterBytes = 8;  // dv, dh as 16.16 fixed-point values
constexpr size_t kLineWidthBytes = 4;   // a point: v, h

void Move(const VectorReader& reader, VectorPoint& point) {
  point.x -= reader.originH;
  point.y += reader.originV;
}

}  // namespace

Status HandleComment(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  uint16_t kind = 0, size = 0;
  if (!data.ReadU16(kind)) return kSuccess;
  if (reader->stream.opcode != kShortCommentOpcode && !data.ReadU16(size)) return kSuccess;
  switch (kind) {
    case kTextBegin: {
      uint8_t justification = 0, flip = 0;
      int16_t angle = 0;
      if (size < kTextBeginBytes || !data.ReadU8(justification) || !data.ReadU8(flip) || !data.ReadS16(angle))
        return kSuccess;
      reader->textTurned = true;
      reader->textAngle = angle;
      reader->textCentreX = reader->textCentreY = 0;
      return kSuccess;
    }
    case kTextCenter: {
      int32_t dv = 0, dh = 0;
      if (size < kTextCenterBytes || !data.ReadS32(dv) || !data.ReadS32(dh)) return kSuccess;
      reader->textCentreX = dh / 65536.0;
      reader->textCentreY = dv / 65536.0;
      return kSuccess;
    }
    case kTextEnd:
      reader->textTurned = false;
      return kSuccess;
    case kTextIsPostScript:
      reader->textIsPostScript = true;
      return kSuccess;
    case kPostScriptEnd:
      reader->textIsPostScript = false;
      return kSuccess;
    case kSetLineWidth: {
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

Status HandleOrigin(VectorReader* reader) {
  BigEndianReader data = OpcodeDataReader(reader->stream);
  int16_t dh = 0, dv = 0;
  if (DataLength(*reader) != 4 || !data.ReadS16(dh) || !data.ReadS16(dv)) return kSuccess;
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
