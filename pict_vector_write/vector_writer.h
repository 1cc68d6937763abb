// The vector writer's context and its record writers: a drawing of the vector
// library written out as a version-2 picture of drawing opcodes.
#ifndef PICT_VECTOR_WRITE_VECTOR_WRITER_H
#define PICT_VECTOR_WRITE_VECTOR_WRITER_H

#include <cstddef>
#include <cstdint>

#include "format/big_endian.h"
#include "format/limits.h"
#include "format/status.h"
#include "kernel_io/kernel_io.h"
#include "kernel_io/vector_binding.h"
#include "pict_vector_write/mask_region.h"
#include "platform/vector/qxveclib.h"

namespace pict {

// The work buffer's size (kWorkBufferSize), the largest polygon and text
// records (kMaxPolygonPointsInRecord, kMaxTextRecordBytes) and the budget of
// cutting polygons into bands: format/limits.h.

// A pixel pattern that PnPixPat or FillPixPat set, so that the objects drawn
// in one pattern (every line of a framed polygon, a run of fills) write it
// once: its one-bit pattern, its size and a copy of its pixels.
struct WrittenPixelPattern {
  bool set = false;
  uint8_t bits[8] = {};
  int32_t width = 0, height = 0;
  KernelBlock pixels;
};

// The context of one save, handed to the enumerations as their user data.
struct VectorWriter {
  VectorBinding binding;
  uint8_t* buffer = nullptr;  // kWorkBufferSize bytes from KernelAlloc
  int32_t pending = 0;        // bytes of records in the buffer not yet written
  int32_t file = -1;
  bool writeFailed = false;  // once a write came back short, every later one fails too
  VectorPoint extentLow{};   // drawing extent A
  VectorPoint extentHigh{};  // drawing extent B
  PictRect frameOnFile{};    // the picFrame that the file holds
  VectorPoint objectLow{};   // the last object extent
  VectorPoint objectHigh{};
  // A pen or fill pattern other than solid black, or a pen mode other than
  // copy, was written: the next solid pen or brush writes them back.
  bool patternsWritten = false;
  // The pixel patterns that the pen and fill patterns are now.
  WrittenPixelPattern penPixels;
  WrittenPixelPattern fillPixels;
  bool modeWritten = false;
  bool textModeWritten = false;  // a TxMode other than srcOr was written
};

// A point as a picture holds it: v then h.
struct PicturePoint {
  int16_t v = 0;
  int16_t h = 0;
  bool operator==(const PicturePoint&) const = default;
};

// Truncates toward zero and keeps the low 16 bits, so that values outside
// -32768..32767 wrap around. NaN and infinities give 0.
int16_t TruncateTo16(double value);

// WriteVectorPicture with a binding that the caller made: the binding is used
// as it stands and not unbound here.
Status WriteVectorPictureWith(const VectorBinding& binding, VectorHandle* drawing, const char* fileName);

// Layer and object callbacks of the enumerations.
int32_t WriteLayer(VectorHandle* drawing, VectorLayerRef layer, void* writer);
int32_t WriteObject(VectorHandle* drawing, VectorObjectRef object, void* writer);
Status UpdatePictureFrame(VectorWriter& writer, VectorHandle* drawing);

// Records. AppendRecord reserves `size` bytes at the end of the pending
// records, writing those out first when the buffer has no room; FlushRecords
// writes the pending records.
Status FlushRecords(VectorWriter& writer);
template <typename Fill>
Status AppendRecord(VectorWriter& writer, int32_t size, Fill&& fill);

// Coordinate mapping, colours and pen size.
PicturePoint MapPoint(const VectorWriter& writer, const VectorPoint& point);
// A clip rectangle of the library's (two corners in drawing units) in
// picture coordinates, top left to bottom right.
MaskRect MapClipRect(const VectorWriter& writer, const VectorClipRect& rect);
Status WritePen(VectorWriter& writer, const VectorPen& pen);
Status WriteBrushColor(VectorWriter& writer, const VectorBrush& brush);
// PnMode of a library mode (and OpColor for the modes that use it), when it
// is not copy or a mode was written before.
Status WritePenModeRecord(VectorWriter& writer, int32_t mode, COLORREF opColour);
// HiliteColor.
Status WriteHiliteColour(VectorWriter& writer, COLORREF colour);
LOGPEN LogicalPen(const VectorWriter& writer, const VectorPen& pen);
LOGBRUSH LogicalBrush(const VectorWriter& writer, const VectorBrush& brush);
Status WriteLineRecord(VectorWriter& writer, PicturePoint from, PicturePoint to);

// Shapes.
Status WriteLine(VectorWriter& writer, const VectorPoint& first, const VectorPoint& second, VectorPen pen);
Status WritePolyline(VectorWriter& writer, const VectorPoint* points, int32_t count, const VectorPen& pen);
Status WriteRect(VectorWriter& writer, const VectorPoint& first, const VectorPoint& opposite, const VectorPen& pen,
                 const VectorBrush& brush);
Status WriteOval(VectorWriter& writer, const VectorPoint& centre, double radiusX, double radiusY, const VectorPen& pen,
                 const VectorBrush& brush);
Status WriteArc(VectorWriter& writer, const VectorPoint& centre, double radius, double startAngle, double sweep,
                const VectorPen& pen);
Status WritePolygon(VectorWriter& writer, const VectorPoint* points, int32_t count, const VectorPen& pen,
                    const VectorBrush& brush);

// Shapes in QuickDraw's pen. A pen with square ends (VECTOR_PEN_ENDCAP_SQUARE)
// strokes as QuickDraw's square pen does, whose top-left corner hangs at the
// point drawn: its lines and frames are written half a pen up and to the left
// of the stroke's middle, so that they read back where they were.
bool IsQuickDrawPen(const VectorPen& pen);
Status WriteEllipticArc(VectorWriter& writer, const VectorPoint& centre, double radiusX, double radiusY,
                        double startAngle, double sweep, const VectorPen& pen);
Status WriteRoundRect(VectorWriter& writer, const VectorRoundRectObject& rect);
// Pies: paintArc or fillArc of their wedge in the brush's colour.
Status WriteWedge(VectorWriter& writer, const VectorClosedArcObject& wedge);
// An open polygon framed by the pen: framePoly, its last point not joined to
// its first.
Status WritePenPolygon(VectorWriter& writer, const VectorPoint* points, int32_t count, const VectorPen& pen);

// Text.
Status WriteText(VectorWriter& writer, const VectorTextObject& text);
// An image object as a bit-map record (image_records.cpp).
Status WriteImage(VectorWriter& writer, const VectorImageObject& image);
Status WriteTextSize(VectorWriter& writer, int32_t size);
// A clip object as a Clip record (clip_records.cpp).
Status WriteClip(VectorWriter& writer, const VectorClipObject& clip);
// A region object as a fillRgn record in its brush's colour or pattern.
Status WriteRegion(VectorWriter& writer, const VectorRegionObject& region);

// Curves and paths.
inline constexpr int32_t kBezierSteps = 11;
Status FlattenBezier(VectorWriter& writer, const VectorPoint* segment, VectorPoint* output);
Status WritePath(VectorWriter& writer, const VectorPolyPoint& list, const VectorPen& pen, const VectorBrush* brush,
                 bool filled);
Status WriteBezierObject(VectorWriter& writer, const VectorPolylineObject& curve);
Status WritePathObject(VectorWriter& writer, const VectorPathObject& path);

// ---------------------------------------------------------------------------

Status MakeRoom(VectorWriter& writer, int32_t size);

template <typename Fill>
Status AppendRecord(VectorWriter& writer, int32_t size, Fill&& fill) {
  if (size < 0 || size > kWorkBufferSize) return ERROR_INVALID_REQUEST;
  RETURN_IF_FAILED(MakeRoom(writer, size));
  BigEndianWriter record(writer.buffer + writer.pending, static_cast<size_t>(size));
  if (!fill(record) || record.size() != static_cast<size_t>(size)) return ERROR_INVALID_REQUEST;
  writer.pending += size;
  return kSuccess;
}

}  // namespace pict

#endif
