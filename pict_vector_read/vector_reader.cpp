// The vector reader's state and the interpreter: the picture's drawing
// opcodes, one at a time, handed to their handlers through one table.
#include "pict_vector_read/vector_reader.h"

#include <array>
#include <cstring>

#include "format/opcodes.h"
#include "kernel_io/kernel_io.h"
#include "kernel_io/opcode_data.h"
#include "kernel_io/quicktime_head.h"
#include "pict_vector_read/opcode_stream.h"
#include "pict_vector_read/vector_handlers.h"

namespace pict {
namespace {

constexpr int32_t kPenRecordSize = sizeof(VectorPen);
constexpr int32_t kBrushRecordSize = sizeof(VectorBrush);

VectorPen MakePen(int32_t style, int32_t width, COLORREF colour) {
  VectorPen pen{};
  pen.size = kPenRecordSize;
  pen.style = style;
  pen.width = width;
  pen.colour = colour;
  return pen;
}

VectorBrush MakeBrush(int32_t style, COLORREF colour) {
  VectorBrush brush{};
  brush.size = kBrushRecordSize;
  brush.style = style;
  brush.colour = colour;
  return brush;
}

// Which handler each drawing opcode goes to; every other opcode's data is
// dropped.
struct DispatchRange {
  uint8_t first;
  uint8_t last;
  OpcodeHandler handler;
};

constexpr DispatchRange kDispatchRanges[] = {
    {0x01, 0x01, HandleClip},               // Clip
    {0x02, 0x02, HandlePattern},            // BkPat
    {0x03, 0x03, HandleTextFont},           // TxFont
    {0x04, 0x04, HandleTextFace},           // TxFace
    {0x05, 0x05, HandleTextMode},           // TxMode
    {0x07, 0x07, HandlePenSize},            // PnSize
    {0x08, 0x08, HandlePenMode},            // PnMode
    {0x09, 0x0A, HandlePattern},            // PnPat, FillPat
    {0x0B, 0x0B, HandleOvalSize},           // OvSize
    {0x0C, 0x0C, HandleOrigin},             // Origin
    {0x0D, 0x0D, HandleTextSize},           // TxSize
    {0x0E, 0x0E, HandleClassicForeground},  // FgColor
    {0x0F, 0x0F, HandleClassicBackground},  // BkColor
    {0x12, 0x14, HandlePixelPattern},       // BkPixPat, PnPixPat, FillPixPat
    {0x1A, 0x1A, HandleRgbForeground},      // RGBFgCol
    {0x1B, 0x1B, HandleRgbBackground},      // RGBBkCol
    {0x1C, 0x1C, HandleHiliteMode},         // HiliteMode
    {0x1D, 0x1E, HandleHiliteColour},       // HiliteColor, DefHilite
    {0x1F, 0x1F, HandleOpColour},           // OpColor
    {0x20, 0x20, HandleLine},               // Line
    {0x21, 0x21, HandleLineFrom},           // LineFrom
    {0x22, 0x22, HandleLine},               // ShortLine
    {0x23, 0x23, HandleLineFrom},           // ShortLineFrom
    {0x28, 0x28, HandleLongText},           // LongText
    {0x29, 0x2B, HandleOffsetText},         // DHText, DVText, DHDVText
    {0x2C, 0x2C, HandleFontName},           // FontName
    {0x30, 0x34, HandleRect},               // frame, paint, erase, invert, fill Rect
    {0x38, 0x3C, HandleRect},               // ... SameRect
    {0x40, 0x44, HandleRoundRect},          // ... RRect
    {0x48, 0x4C, HandleRoundRect},          // ... SameRRect
    {0x50, 0x54, HandleOval},               // ... Oval
    {0x58, 0x5C, HandleOval},               // ... SameOval
    {0x60, 0x64, HandleArc},                // ... Arc
    {0x68, 0x6C, HandleArc},                // ... SameArc
    {0x70, 0x74, HandlePoly},               // ... Poly
    {0x80, 0x84, HandleRegion},             // ... Rgn
    {0x90, 0x91, HandleBitMap},             // BitsRect, BitsRgn
    {0xA0, 0xA1, HandleComment},            // ShortComment, LongComment
    {0x98, 0x9B, HandleBitMap},             // PackBitsRect, PackBitsRgn, DirectBitsRect, DirectBitsRgn
};

consteval std::array<OpcodeHandler, 256> BuildDispatchTable() {
  std::array<OpcodeHandler, 256> table{};
  for (const DispatchRange& range : kDispatchRanges) {
    for (int op = range.first; op <= range.last; ++op) table[op] = range.handler;
  }
  return table;
}

constexpr std::array<OpcodeHandler, 256> kDispatchTable = BuildDispatchTable();

Status Dispatch(VectorReader* reader) {
  const int32_t opcode = reader->stream.opcode;
  if (PassesAsStandIn(reader)) return kSuccess;
  if (opcode == kOpCompressedQuickTime) return HandleQuickTime(reader);
  if (opcode < 0 || opcode > 0xFF) return kSuccess;
  const OpcodeHandler handler = kDispatchTable[opcode];
  return handler ? handler(reader) : kSuccess;
}

// The drawing that the reader owns: zeroed storage of its own, initialised
// by the library and freed by ReleaseVectorReader.
Status CreateOwnedDrawing(VectorReader* reader) {
  RETURN_IF_FAILED(reader->ownedDrawing.Allocate(sizeof(VectorHandle)));
  std::memset(reader->ownedDrawing.get(), 0, sizeof(VectorHandle));
  reader->drawing = static_cast<VectorHandle*>(reader->ownedDrawing.get());
  (void)reader->binding.init(reader->drawing);
  return kSuccess;
}

}  // namespace

void ResetVectorReader(VectorReader* reader) {
  const VectorBinding binding = reader->binding;
  const bool ownsDrawing = reader->ownsDrawing;
  VectorHandle* callerDrawing = ownsDrawing ? nullptr : reader->drawing;
  *reader = VectorReader{};
  reader->binding = binding;
  reader->ownsDrawing = ownsDrawing;
  reader->drawing = callerDrawing;
  reader->stream = OpcodeStream{};
  reader->outlinePen = MakePen(VECTOR_PEN_SOLID, 1, 0);
  reader->invisiblePen = MakePen(VECTOR_PEN_NULL, 1, 0);
  reader->fillBrush = MakeBrush(VECTOR_BRUSH_SOLID, 0);
  reader->hollowBrush = MakeBrush(VECTOR_BRUSH_HOLLOW, 0);
  // QuickDraw's pen: square, hanging below and to the right of its point.
  reader->outlinePen.style = VECTOR_PEN_SOLID | VECTOR_PEN_ENDCAP_SQUARE;
  std::memset(reader->backPattern.bits, 0, sizeof reader->backPattern.bits);
  reader->hiliteColour = kDefaultHiliteColour;
  RefreshPens(reader);
}

void ReleaseVectorReader(VectorReader* reader) {
  if (VectorHandle* drawing = reader->drawing) {
    if (reader->binding.free) (void)reader->binding.free(drawing);
    // Its contents are gone: a second release must not free them again.
    reader->drawing = nullptr;
  }
  reader->ownedDrawing.Reset();
  reader->polygonPoints.Reset();
  reader->smoothPoints.Reset();
  ReleaseOpcodeStream(&reader->stream);
  ResetVectorReader(reader);
}

Status RunVectorReader(VectorReader* reader, int32_t file) {
  if (reader->ownsDrawing) RETURN_IF_FAILED(CreateOwnedDrawing(reader));
  if (!reader->drawing) return ERROR_NO_VECTOR_HANDLE;
  // A caller's drawing loses what it held before.
  (void)reader->binding.empty(reader->drawing);

  OpcodeStream& stream = reader->stream;
  RETURN_IF_FAILED(OpenOpcodeStream(&stream, file));
  RETURN_IF_FAILED(ReadOpcodeStreamHeader(&stream));

  stream.opcode = 0;
  while (stream.opcode != kOpEndOfPicture) {
    RETURN_IF_FAILED(NextOpcode(&stream));
    RETURN_IF_FAILED(InOpcode(Dispatch(reader), stream.opcode, stream.opcodeAt));
  }

  // The picture frame maps the drawing, margins included; a frame that
  // covers nothing leaves the extent to the objects. Then the default origin
  // and camera.
  const PictRect& frame = stream.frame;
  if (frame.right > frame.left && frame.bottom > frame.top) {
    const VectorPoint low = DrawingPoint(frame.bottom, frame.left);
    const VectorPoint high = DrawingPoint(frame.top, frame.right);
    (void)reader->binding.setParallelogram(reader->drawing, &low, &high);
  } else {
    (void)reader->binding.setParallelogram(reader->drawing, nullptr, nullptr);
  }
  (void)reader->binding.setOrigin(reader->drawing, nullptr);
  (void)reader->binding.setCamera(reader->drawing, nullptr);
  return kSuccess;
}

}  // namespace pict
