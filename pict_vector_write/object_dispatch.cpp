// One object of the drawing per call: its description fetched by type and
// handed to the record writers, then the picture frame rewritten. Also the
// coordinate mapping and the colour and pen-size records that precede shapes.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <iterator>

#include "format/opcode_table.h"
#include "format/opcodes.h"
#include "format/picture_format.h"
#include "format/readable_rows.h"
#include "pict_vector_write/vector_writer.h"

namespace pict {
namespace {
static_assert(FixedRecordSize(kOpPnSize) && FixedRecordSize(kOpRGBFgCol) && FixedRecordSize(kOpLine));

// Storage for the description of any object type that the writer fetches:
// 384 bytes, the size of the text object.
using ObjectDescription = VectorAnyObject;

struct ObjectContext {
  VectorWriter& writer;
  VectorHandle* drawing;
  VectorObjectRef object;
  ObjectDescription& description;
  // A point list that the library made from the description: released after
  // the description, which it was made from.
  VectorPolyPoint createdList{};
  bool listCreated = false;
};

// A point list of the library's with a count that can be walked: a list
// without points counts as empty.
int32_t UsableCount(const VectorPoint* points, int32_t count) { return points && count > 0 ? count : 0; }

// The object's extent into the writer, as the library gives it.
void AskObjectExtent(VectorWriter& writer, VectorHandle* drawing, VectorObjectRef object) {
  writer.binding.getObjectParallelogram(drawing, object, &writer.objectLow, &writer.objectHigh, 1);
}

// The object's extent into the writer; without Qx_VecGetObjectParallelogram
// the box around the given points stands in for it.
void ReadObjectExtent(ObjectContext& context, const VectorPoint* points, int32_t count) {
  VectorWriter& writer = context.writer;
  if (writer.binding.getObjectParallelogram) {
    AskObjectExtent(writer, context.drawing, context.object);
    return;
  }
  writer.objectLow = VectorPoint{};
  writer.objectHigh = VectorPoint{};
  count = UsableCount(points, count);
  for (int32_t i = 0; i < count; ++i) {
    const VectorPoint& p = points[i];
    if (i == 0) {
      writer.objectLow = writer.objectHigh = VectorPoint{p.x, p.y, 0.0, {}};
      continue;
    }
    writer.objectLow.x = std::min(writer.objectLow.x, p.x);
    writer.objectLow.y = std::min(writer.objectLow.y, p.y);
    writer.objectHigh.x = std::max(writer.objectHigh.x, p.x);
    writer.objectHigh.y = std::max(writer.objectHigh.y, p.y);
  }
}

Status WritePointObject(ObjectContext& c) {
  const VectorPointObject& d = c.description.point;
  return WriteLine(c.writer, d.point, d.point, d.pen);
}

Status WriteLineObject(ObjectContext& c) {
  const VectorLineObject& d = c.description.line;
  return WriteLine(c.writer, d.start, d.end, d.pen);
}

Status WriteRectObject(ObjectContext& c) {
  const VectorRectObject& d = c.description.rectangle;
  return WriteRect(c.writer, d.corner1, d.corner2, d.pen, d.brush);
}

Status WritePolylineObject(ObjectContext& c) {
  const VectorPolylineObject& d = c.description.polyline;
  return WritePolyline(c.writer, d.points, UsableCount(d.points, d.count), d.pen);
}

Status WriteBezierCurveObject(ObjectContext& c) { return WriteBezierObject(c.writer, c.description.polyline); }

Status WritePolygonObject(ObjectContext& c) {
  const VectorPolygonObject& d = c.description.polygon;
  const int32_t count = UsableCount(d.points, d.count);
  ReadObjectExtent(c, d.points, count);
  if (d.closed == 0 && d.brush.style == VECTOR_BRUSH_HOLLOW && IsQuickDrawPen(d.pen)) {
    return WritePenPolygon(c.writer, d.points, count, d.pen);
  }
  return WritePolygon(c.writer, d.points, count, d.pen, d.brush);
}

// Ellipses and circles: the oval record, then, for a visible pen, the
// library's outline of the shape drawn as lines in the pen.
Status WriteOvalObject(ObjectContext& c, double radiusX, double radiusY) {
  const VectorEllipseObject& d = c.description.ellipse;
  RETURN_IF_FAILED(WriteOval(c.writer, d.centre, radiusX, radiusY, d.pen, d.brush));
  // A framed oval in QuickDraw's pen is its frameOval record alone.
  if (IsQuickDrawPen(d.pen) && d.brush.style == VECTOR_BRUSH_HOLLOW) return kSuccess;
  if ((d.pen.style & VECTOR_PEN_STYLE_MASK) == VECTOR_PEN_NULL || !c.writer.binding.objectGetPolyPoint) return kSuccess;
  const VectorPolyPoint* outline = c.writer.binding.objectGetPolyPoint(c.drawing, c.object);
  if (!outline) return kSuccess;
  // The outline is an addition to the oval: a path buffer that is refused
  // leaves the oval standing; a failed write is still caught by the frame.
  (void)WritePath(c.writer, *outline, d.pen, nullptr, false);
  return kSuccess;
}

Status WriteEllipseObject(ObjectContext& c) {
  const VectorEllipseObject& d = c.description.ellipse;
  return WriteOvalObject(c, d.radiusX, d.radiusY);
}

Status WriteCircleObject(ObjectContext& c) {
  const VectorEllipseObject& d = c.description.ellipse;
  return WriteOvalObject(c, d.radiusX, d.radiusX);
}

Status WriteArcObject(ObjectContext& c) {
  const VectorArcObject& d = c.description.arc;
  return WriteArc(c.writer, d.centre, d.radius, d.startAngle, d.sweep, d.pen);
}

// Pies and chords: the library's closed outline, filled with the brush. The
// library's extent was asked before the description (see kObjectRules); a
// library without it has the outline's box stand in.
Status WriteClosedArcObject(ObjectContext& c) {
  const VectorClosedArcObject& d = c.description.closedArc;
  // A pie without an outline is a painted arc: its wedge.
  const bool wedge = c.description.header.type == VECTOR_PIE;
  if (wedge && (d.pen.style & VECTOR_PEN_STYLE_MASK) == VECTOR_PEN_NULL) return WriteWedge(c.writer, d);
  if (!c.writer.binding.objectGetPolyPoint) return ERROR_VECTOR_LIBRARY;
  const VectorPolyPoint* list = c.writer.binding.objectGetPolyPoint(c.drawing, c.object);
  if (!list) return ERROR_VECTOR_LIBRARY;
  if (!c.writer.binding.getObjectParallelogram) ReadObjectExtent(c, list->points, list->count);
  return WritePath(c.writer, *list, d.pen, &d.brush, true);
}

Status WriteEllipticArcObject(ObjectContext& c) {
  const VectorClosedArcObject& d = c.description.closedArc;
  return WriteEllipticArc(c.writer, d.centre, d.radiusX, d.radiusY, d.startAngle, d.sweep, d.pen);
}

Status WriteRoundRectObject(ObjectContext& c) { return WriteRoundRect(c.writer, c.description.roundRect); }

Status WritePathObjectSteps(ObjectContext& c) {
  const VectorPathObject& d = c.description.path;
  ReadObjectExtent(c, d.points, d.count);
  return WritePathObject(c.writer, d);
}

Status WriteTextObject(ObjectContext& c) { return WriteText(c.writer, c.description.text); }

Status WriteImageObject(ObjectContext& c) { return WriteImage(c.writer, c.description.image); }

Status WriteClipObject(ObjectContext& c) { return WriteClip(c.writer, c.description.clip); }

Status WriteRegionObject(ObjectContext& c) { return WriteRegion(c.writer, c.description.region); }

// Curves through points: the library turns them into a point list, which the
// writer releases after the description.
Status WriteSplineObject(ObjectContext& c) {
  const VectorBinding& binding = c.writer.binding;
  if (!binding.createPolyPoint || !binding.freePolyPoint) return ERROR_VECTOR_LIBRARY;
  RETURN_IF_FAILED(binding.createPolyPoint(&c.description, &c.createdList));
  c.listCreated = true;
  return WritePath(c.writer, c.createdList, c.description.spline.pen, nullptr, false);
}

// What each object type is fetched as and how it is written.
struct ObjectRule {
  int32_t type;
  int32_t fetchType;  // the type given to Qx_VecGetObject and Qx_VecFreeObject
  Status (*write)(ObjectContext&);
  bool extentFirst = false;  // the object's extent is asked before its description
};

constexpr ObjectRule kObjectRules[] = {
    {VECTOR_POINT, VECTOR_POINT, WritePointObject},
    {VECTOR_LINE, VECTOR_LINE, WriteLineObject},
    {VECTOR_RECTANGLE, VECTOR_RECTANGLE, WriteRectObject},
    {VECTOR_POLYLINE, VECTOR_POLYLINE, WritePolylineObject},
    {VECTOR_BEZIER, VECTOR_BEZIER, WriteBezierCurveObject},
    {VECTOR_POLYGON, VECTOR_POLYGON, WritePolygonObject},
    {VECTOR_ELLIPSE, VECTOR_ELLIPSE, WriteEllipseObject},
    {VECTOR_CIRCLE, VECTOR_CIRCLE, WriteCircleObject},
    {VECTOR_ARC, VECTOR_ARC, WriteArcObject},
    {VECTOR_ELLIPTIC_ARC, VECTOR_ELLIPTIC_ARC, WriteEllipticArcObject},
    {VECTOR_PIE, VECTOR_PIE, WriteClosedArcObject, true},
    {VECTOR_CHORD, VECTOR_PIE, WriteClosedArcObject, true},  // a chord is fetched as a pie
    {VECTOR_PATH, VECTOR_PATH, WritePathObjectSteps},
    {VECTOR_TEXT, VECTOR_TEXT, WriteTextObject},
    {VECTOR_ROUND_RECT, VECTOR_ROUND_RECT, WriteRoundRectObject},
    {VECTOR_SPLINE, VECTOR_SPLINE, WriteSplineObject},
    {VECTOR_CLOSED_SPLINE, VECTOR_CLOSED_SPLINE, WriteSplineObject},
    {VECTOR_IMAGE, VECTOR_IMAGE, WriteImageObject},
    {VECTOR_CLIP, VECTOR_CLIP, WriteClipObject},
    {VECTOR_REGION, VECTOR_REGION, WriteRegionObject},
};

const ObjectRule* FindObjectRule(int32_t type) {
  for (const ObjectRule& rule : kObjectRules) {
    if (rule.type == type) return &rule;
  }
  return nullptr;
}

// Fetches, writes and releases one object; types without a rule write nothing.
Status WriteDescribedObject(VectorWriter& writer, VectorHandle* drawing, VectorObjectRef object) {
  if (!object) return kSuccess;
  int32_t type = 0;
  std::memcpy(&type, static_cast<const uint8_t*>(object) + offsetof(VectorObjectHeader, type), sizeof type);
  const ObjectRule* rule = FindObjectRule(type);
  if (!rule) return kSuccess;

  if (rule->extentFirst && writer.binding.getObjectParallelogram) AskObjectExtent(writer, drawing, object);
  ObjectDescription description;
  std::memset(&description, 0, sizeof description);
  RETURN_IF_FAILED(writer.binding.getObject(drawing, object, rule->fetchType, &description));
  ObjectContext context{writer, drawing, object, description};
  const Status status = rule->write(context);
  writer.binding.freeObject(rule->fetchType, &description);
  if (context.listCreated) writer.binding.freePolyPoint(&context.createdList);
  return status;
}

}  // namespace

// Drawing units grow upwards, QuickDraw's downwards from the extent's top:
// v = top - y keeps every point of the extent at v >= 0, so that the frame
// starts at the top (a frame above v = 0 has no size for readers that take
// its coordinates unsigned).
PicturePoint MapPoint(const VectorWriter& writer, const VectorPoint& point) {
  const int16_t n = TruncateTo16(point.y);
  return {TruncateTo16(writer.extentHigh.y - n), TruncateTo16(point.x)};
}

MaskRect MapClipRect(const VectorWriter& writer, const VectorClipRect& rect) {
  VectorPoint corner{};
  corner.x = rect.x1;
  corner.y = rect.y1;
  const PicturePoint a = MapPoint(writer, corner);
  corner.x = rect.x2;
  corner.y = rect.y2;
  const PicturePoint b = MapPoint(writer, corner);
  return {std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

LOGPEN LogicalPen(const VectorWriter& writer, const VectorPen& pen) {
  LOGPEN logical{};
  if (writer.binding.getLogPen) {
    writer.binding.getLogPen(&pen, &logical);
  } else {
    logical.lopnStyle = static_cast<uint32_t>(pen.style);
    logical.lopnWidth.x = pen.width;
    logical.lopnColor = pen.colour;
  }
  return logical;
}

LOGBRUSH LogicalBrush(const VectorWriter& writer, const VectorBrush& brush) {
  LOGBRUSH logical{};
  if (writer.binding.getLogBrush) {
    writer.binding.getLogBrush(&brush, &logical);
  } else {
    logical.lbStyle = static_cast<uint32_t>(brush.style);
    logical.lbColor = brush.colour;
  }
  return logical;
}

namespace {

// RGBFgCol: each 8-bit component repeated in both bytes of its 16 bits.
Status WriteForegroundColour(VectorWriter& writer, COLORREF colour) {
  return AppendRecord(writer, FixedRecordSize(kOpRGBFgCol), [&](BigEndianWriter& out) {
    return out.PutU16(kOpRGBFgCol) && out.PutU16(GetRValue(colour) * 257u) && out.PutU16(GetGValue(colour) * 257u) &&
           out.PutU16(GetBValue(colour) * 257u);
  });
}
constexpr uint8_t kSolidPattern[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

Status WriteBackgroundColour(VectorWriter& writer, COLORREF colour) {
  return AppendRecord(writer, FixedRecordSize(kOpRGBBkCol), [&](BigEndianWriter& out) {
    return out.PutU16(kOpRGBBkCol) && out.PutU16(GetRValue(colour) * 257u) && out.PutU16(GetGValue(colour) * 257u) &&
           out.PutU16(GetBValue(colour) * 257u);
  });
}

Status WritePatterns(VectorWriter& writer, const uint8_t* bits) {
  for (uint16_t opcode : {kOpPnPat, kOpFillPat}) {
    RETURN_IF_FAILED(
        AppendRecord(writer, 2 + 8, [&](BigEndianWriter& out) { return out.PutU16(opcode) && out.PutBytes(bits, 8); }));
  }
  writer.penPixels.set = false;
  writer.fillPixels.set = false;
  return kSuccess;
}

}  // namespace

// PnMode by the library's mode: the pattern forms of the boolean modes, the
// arithmetic modes and hilite as they are.
Status WriteHiliteColour(VectorWriter& writer, COLORREF colour) {
  return AppendRecord(writer, 2 + 6, [&](BigEndianWriter& out) {
    return out.PutU16(0x001D) && out.PutU16(GetRValue(colour) * 257u) && out.PutU16(GetGValue(colour) * 257u) &&
           out.PutU16(GetBValue(colour) * 257u);
  });
}

Status WritePenModeRecord(VectorWriter& writer, int32_t mode, COLORREF opColour) {
  // The colour of blend, addPin and subPin.
  if (mode == VECTOR_MODE_BLEND || mode == VECTOR_MODE_ADD_PIN || mode == VECTOR_MODE_SUB_PIN) {
    RETURN_IF_FAILED(AppendRecord(writer, 2 + 6, [&](BigEndianWriter& out) {
      return out.PutU16(0x001F) && out.PutU16(GetRValue(opColour) * 257u) && out.PutU16(GetGValue(opColour) * 257u) &&
             out.PutU16(GetBValue(opColour) * 257u);
    }));
  }
  if (mode == VECTOR_MODE_COPY && !writer.modeWritten) return kSuccess;
  const uint16_t value = static_cast<uint16_t>(mode < VECTOR_MODE_PATTERN ? mode + VECTOR_MODE_PATTERN : mode);
  writer.modeWritten = mode != VECTOR_MODE_COPY;
  return AppendRecord(writer, FixedRecordSize(kOpPnMode),
                      [&](BigEndianWriter& out) { return out.PutU16(kOpPnMode) && out.PutU16(value); });
}

namespace {

// A pixel pattern of the library's: its one-bit pattern, size and pixels.
struct PixelPatternSource {
  const uint8_t* bits;
  int32_t width, height;
  const COLORREF* pixels;
};

bool Holds(const WrittenPixelPattern& written, const PixelPatternSource& p) {
  return written.set && written.width == p.width && written.height == p.height &&
         std::memcmp(written.bits, p.bits, sizeof written.bits) == 0 &&
         std::memcmp(written.pixels.get(), p.pixels, static_cast<size_t>(p.width) * p.height * sizeof(COLORREF)) == 0;
}

Status Remember(WrittenPixelPattern& written, const PixelPatternSource& p) {
  written.set = false;
  const size_t bytes = static_cast<size_t>(p.width) * p.height * sizeof(COLORREF);
  if (written.pixels.size() != static_cast<int32_t>(bytes))
    RETURN_IF_FAILED(written.pixels.Allocate(static_cast<int32_t>(bytes)));
  std::memcpy(written.pixels.get(), p.pixels, bytes);
  std::memcpy(written.bits, p.bits, sizeof written.bits);
  written.width = p.width;
  written.height = p.height;
  written.set = true;
  return kSuccess;
}

// The colour table of a pattern's pixels and each pixel's index in it, found
// through a small hash of the colours; false past 256 colours.
struct PatternColours {
  COLORREF table[256];
  int32_t count = 0;
  int16_t slots[1024];  // index + 1 of the colour hashed there, 0 when free

  PatternColours() { std::fill(std::begin(slots), std::end(slots), int16_t{0}); }
  bool IndexOf(COLORREF colour, uint8_t& index) {
    uint32_t slot = (colour * 2654435761u) >> 22;
    for (;; slot = (slot + 1) & 1023) {
      if (slots[slot] == 0) {
        if (count == 256) return false;
        table[count] = colour;
        slots[slot] = static_cast<int16_t>(++count);
        index = static_cast<uint8_t>(count - 1);
        return true;
      }
      if (table[slots[slot] - 1] == colour) {
        index = static_cast<uint8_t>(slots[slot] - 1);
        return true;
      }
    }
  }
};

constexpr int32_t kPixelPatternLiteral = 128;

// A pixel pattern as the records `opcodes` (PnPixPat, FillPixPat): 8-bit
// pixels of a colour table of its colours, rows under 8 bytes plain, others
// PackBits literals behind their counts (two bytes past 250 bytes), each
// record written in pieces, so that a pattern may be larger than the work
// buffer. `written` false when it has more than 256 colours or rows wider
// than a pixel map holds: it is then drawn in its mean colour.
Status WritePixelPatternRecords(VectorWriter& writer, const PixelPatternSource& p,
                                std::initializer_list<uint16_t> opcodes, bool* written) {
  *written = false;
  const int32_t w = p.width, h = p.height;
  // Even, as pixel maps' rows are, and padded where the readers' count
  // rules differ.
  const int32_t rowBytes = ReadableRowBytes((w + 1) / 2 * 2);
  if (!p.pixels || w < 1 || h < 1 || w > INT16_MAX || h > INT16_MAX || rowBytes > kRowBytesMask) return kSuccess;
  const size_t count = static_cast<size_t>(w) * static_cast<size_t>(h);
  if (count > static_cast<size_t>(INT32_MAX)) return kSuccess;
  KernelBlock index;
  RETURN_IF_FAILED(index.Allocate(static_cast<int32_t>(count)));
  PatternColours colours;
  for (size_t i = 0; i < count; ++i) {
    if (!colours.IndexOf(p.pixels[i] & 0xFFFFFFu, index.bytes()[i])) return kSuccess;
  }
  const bool plain = rowBytes < kPlainRowBytes;
  const int32_t countBytes = plain ? 0 : CountBytesFor(rowBytes);
  const int32_t packed = rowBytes + (rowBytes + kPixelPatternLiteral - 1) / kPixelPatternLiteral;
  const int32_t rowData = plain ? rowBytes : countBytes + packed;
  const int32_t headSize = 2 + 8 + 46 + 8 + 8 * colours.count;
  const int64_t size = int64_t{headSize} + int64_t{h} * rowData;
  KernelBlock row;
  RETURN_IF_FAILED(row.Allocate(rowBytes));
  std::memset(row.bytes(), 0, static_cast<size_t>(rowBytes));  // the padding past the pixels: index 0
  for (uint16_t opcode : opcodes) {
    RETURN_IF_FAILED(AppendRecord(writer, 2 + headSize, [&](BigEndianWriter& out) {
      bool ok = out.PutU16(opcode) && out.PutU16(1) && out.PutBytes(p.bits, 8);
      // The pixel map: rowBytes, bounds, version, packing, resolution, 8-bit
      // indexed pixels, then the colour table.
      ok = ok && out.PutU16(static_cast<uint16_t>(0x8000 | rowBytes)) && out.PutRect(0, 0, h, w) && out.PutU16(0) &&
           out.PutU16(0) && out.PutU32(0) && out.PutU32(72u << 16) && out.PutU32(72u << 16) && out.PutU16(0) &&
           out.PutU16(8) && out.PutU16(1) && out.PutU16(8) && out.PutU32(0) && out.PutU32(0) && out.PutU32(0);
      ok = ok && out.PutU32(0) && out.PutU16(0) && out.PutU16(static_cast<uint16_t>(colours.count - 1));
      for (int32_t k = 0; ok && k < colours.count; ++k) {
        const COLORREF c = colours.table[k];
        ok = out.PutU16(static_cast<uint16_t>(k)) && out.PutU16(GetRValue(c) * 257u) &&
             out.PutU16(GetGValue(c) * 257u) && out.PutU16(GetBValue(c) * 257u);
      }
      return ok;
    }));
    for (int32_t y = 0; y < h; ++y) {
      std::memcpy(row.bytes(), index.bytes() + static_cast<size_t>(y) * w, static_cast<size_t>(w));
      RETURN_IF_FAILED(AppendRecord(writer, rowData, [&](BigEndianWriter& out) {
        if (plain) return out.PutBytes(row.bytes(), static_cast<size_t>(rowBytes));
        bool ok = countBytes == 2 ? out.PutU16(static_cast<uint16_t>(packed)) : out.PutU8(static_cast<uint8_t>(packed));
        for (int32_t at = 0; ok && at < rowBytes; at += kPixelPatternLiteral) {
          const int32_t n = std::min(kPixelPatternLiteral, rowBytes - at);
          ok = out.PutU8(static_cast<uint8_t>(n - 1)) && out.PutBytes(row.bytes() + at, static_cast<size_t>(n));
        }
        return ok;
      }));
    }
    // Version-2 opcodes start at even offsets.
    if (size % 2 != 0) RETURN_IF_FAILED(AppendRecord(writer, 1, [](BigEndianWriter& out) { return out.PutU8(0); }));
  }
  *written = true;
  return kSuccess;
}

// A bit pattern as the pen and fill patterns in the foreground and
// background colours; a solid colour as the foreground colour, the patterns
// made solid again if a pattern was written before.
Status WritePaint(VectorWriter& writer, bool patterned, const uint8_t* bits, COLORREF fore, COLORREF back,
                  COLORREF solid) {
  if (patterned) {
    RETURN_IF_FAILED(WriteForegroundColour(writer, fore));
    RETURN_IF_FAILED(WriteBackgroundColour(writer, back));
    writer.patternsWritten = true;
    return WritePatterns(writer, bits);
  }
  if (writer.patternsWritten) {
    RETURN_IF_FAILED(WritePatterns(writer, kSolidPattern));
    writer.patternsWritten = false;
  }
  return WriteForegroundColour(writer, solid);
}

// A pen's pixel pattern as PnPixPat, unless the pen pattern is that one
// already; `written` false when it is drawn in its mean colour instead.
Status WritePenPixelPattern(VectorWriter& writer, const VectorPen& pen, bool* written) {
  const PixelPatternSource p{pen.pattern, pen.pixelWidth, pen.pixelHeight, pen.pixels};
  *written = Holds(writer.penPixels, p);
  if (*written) return kSuccess;
  RETURN_IF_FAILED(WritePixelPatternRecords(writer, p, {kOpPnPixPat}, written));
  if (!*written) return kSuccess;
  writer.patternsWritten = true;
  return Remember(writer.penPixels, p);
}

}  // namespace

Status WritePen(VectorWriter& writer, const VectorPen& pen) {
  const LOGPEN logical = LogicalPen(writer, pen);
  bool pixels = false;
  if ((pen.style & VECTOR_PEN_PIXEL_PATTERN) != 0) RETURN_IF_FAILED(WritePenPixelPattern(writer, pen, &pixels));
  if (!pixels) {
    RETURN_IF_FAILED(WritePaint(writer, (pen.style & VECTOR_PEN_PATTERN) != 0, pen.pattern, pen.patternFore,
                                pen.patternBack, logical.lopnColor));
  }
  if (pen.mode == VECTOR_MODE_HILITE) RETURN_IF_FAILED(WriteHiliteColour(writer, pen.hiliteColour));
  RETURN_IF_FAILED(WritePenModeRecord(writer, pen.mode, pen.opColour));
  const auto width = static_cast<uint16_t>(logical.lopnWidth.x);
  return AppendRecord(writer, FixedRecordSize(kOpPnSize), [&](BigEndianWriter& out) {
    return out.PutU16(kOpPnSize) && out.PutU16(width) && out.PutU16(width);
  });
}

Status WriteBrushColor(VectorWriter& writer, const VectorBrush& brush) {
  if (brush.style == VECTOR_BRUSH_PIXEL_PATTERN) {
    // PnPixPat and FillPixPat, so that paint and fill verbs both draw it.
    const PixelPatternSource p{brush.pattern, brush.pixelWidth, brush.pixelHeight, brush.pixels};
    if (Holds(writer.penPixels, p) && Holds(writer.fillPixels, p)) return kSuccess;
    bool written = false;
    RETURN_IF_FAILED(WritePixelPatternRecords(writer, p, {kOpPnPixPat, kOpFillPixPat}, &written));
    if (written) {
      writer.patternsWritten = true;
      RETURN_IF_FAILED(Remember(writer.penPixels, p));
      return Remember(writer.fillPixels, p);
    }
  }
  return WritePaint(writer, brush.style == VECTOR_BRUSH_PATTERN, brush.pattern, brush.patternFore, brush.patternBack,
                    LogicalBrush(writer, brush).lbColor);
}

Status WriteLineRecord(VectorWriter& writer, PicturePoint from, PicturePoint to) {
  return AppendRecord(writer, FixedRecordSize(kOpLine), [&](BigEndianWriter& out) {
    return out.PutU16(kOpLine) && out.PutU16(static_cast<uint16_t>(from.v)) &&
           out.PutU16(static_cast<uint16_t>(from.h)) && out.PutU16(static_cast<uint16_t>(to.v)) &&
           out.PutU16(static_cast<uint16_t>(to.h));
  });
}

int32_t WriteObject(VectorHandle* drawing, VectorObjectRef object, void* userData) {
  VectorWriter& writer = *static_cast<VectorWriter*>(userData);
  const Status status = WriteDescribedObject(writer, drawing, object);
  const Status frame = UpdatePictureFrame(writer, drawing);
  return status.ok() ? frame.code : status.code;
}

}  // namespace pict
