// The vector reader's state and the interpreter: the picture's drawing
// opcodes, one at a time, handed to the handlers that the opcode table's
// slots name.
#include "pict_vector_read/vector_reader.h"

#include <array>
#include <cstddef>
#include <cstring>
#include <iterator>

#include "format/opcode_table.h"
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

// The function of each handler slot of the opcode table but kNone, in the
// slots' order. A reference: no slot can be left without its function.
struct SlotHandler {
  DrawingHandler slot;
  Status (&handler)(VectorReader* reader);
};

constexpr SlotHandler kSlotHandlers[] = {
    {DrawingHandler::kClip, HandleClip},
    {DrawingHandler::kPattern, HandlePattern},
    {DrawingHandler::kTextFont, HandleTextFont},
    {DrawingHandler::kTextFace, HandleTextFace},
    {DrawingHandler::kTextMode, HandleTextMode},
    {DrawingHandler::kPenSize, HandlePenSize},
    {DrawingHandler::kPenMode, HandlePenMode},
    {DrawingHandler::kOvalSize, HandleOvalSize},
    {DrawingHandler::kOrigin, HandleOrigin},
    {DrawingHandler::kTextSize, HandleTextSize},
    {DrawingHandler::kClassicForeground, HandleClassicForeground},
    {DrawingHandler::kClassicBackground, HandleClassicBackground},
    {DrawingHandler::kPixelPattern, HandlePixelPattern},
    {DrawingHandler::kRgbForeground, HandleRgbForeground},
    {DrawingHandler::kRgbBackground, HandleRgbBackground},
    {DrawingHandler::kHiliteMode, HandleHiliteMode},
    {DrawingHandler::kHiliteColour, HandleHiliteColour},
    {DrawingHandler::kOpColour, HandleOpColour},
    {DrawingHandler::kLine, HandleLine},
    {DrawingHandler::kLineFrom, HandleLineFrom},
    {DrawingHandler::kLongText, HandleLongText},
    {DrawingHandler::kOffsetText, HandleOffsetText},
    {DrawingHandler::kFontName, HandleFontName},
    {DrawingHandler::kRect, HandleRect},
    {DrawingHandler::kRoundRect, HandleRoundRect},
    {DrawingHandler::kOval, HandleOval},
    {DrawingHandler::kArc, HandleArc},
    {DrawingHandler::kPoly, HandlePoly},
    {DrawingHandler::kRegion, HandleRegion},
    {DrawingHandler::kBitMap, HandleBitMap},
    {DrawingHandler::kComment, HandleComment},
    {DrawingHandler::kQuickTime, HandleQuickTime},
};

// Every slot but kNone has its entry, one past the slot's own index.
consteval bool EverySlotHasItsHandler() {
  if (std::size(kSlotHandlers) != kDrawingHandlerCount - 1) return false;
  for (size_t i = 0; i < std::size(kSlotHandlers); ++i) {
    if (static_cast<size_t>(kSlotHandlers[i].slot) != i + 1) return false;
  }
  return true;
}
static_assert(EverySlotHasItsHandler(), "kSlotHandlers must give each DrawingHandler but kNone its function, in order");

constexpr OpcodeHandler HandlerOfSlot(DrawingHandler slot) {
  if (slot == DrawingHandler::kNone) return nullptr;
  return &kSlotHandlers[static_cast<size_t>(slot) - 1].handler;
}

// The handlers of the one-byte opcodes, from the opcode table's slots.
consteval std::array<OpcodeHandler, 256> BuildOneByteHandlers() {
  std::array<OpcodeHandler, 256> handlers{};
  for (const OpcodeRange& range : kOpcodeTable) {
    for (uint32_t op = range.first; op <= range.last && op <= 0xFF; ++op) handlers[op] = HandlerOfSlot(range.drawing);
  }
  return handlers;
}

constexpr std::array<OpcodeHandler, 256> kOneByteHandlers = BuildOneByteHandlers();

Status Dispatch(VectorReader* reader) {
  if (PassesAsStandIn(reader)) return kSuccess;
  const OpcodeHandler handler = DrawingHandlerOf(reader->stream.opcode);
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

OpcodeHandler DrawingHandlerOf(int32_t opcode) {
  if (opcode < 0 || opcode > 0xFFFF) return nullptr;
  if (opcode <= 0xFF) return kOneByteHandlers[static_cast<size_t>(opcode)];
  return HandlerOfSlot(FindOpcodeRange(static_cast<uint16_t>(opcode)).drawing);
}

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
