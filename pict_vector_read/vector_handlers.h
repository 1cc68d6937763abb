// The handlers of the drawing opcodes. Each takes the reader, reads the
// current opcode's data from the stream buffer (never past it) and returns
// SUCCESS or the first failure. The stream holds a fixed-size opcode's data
// as the opcode table measures it, so the handlers of those read their
// fields without measuring: each asserts that its fields fill the table's
// size, and data shorter than its fields (which only a caller that hands a
// handler its bytes can give) ends the picture inside the record.
#ifndef PICT_VECTOR_READ_VECTOR_HANDLERS_H
#define PICT_VECTOR_READ_VECTOR_HANDLERS_H

#include <cstddef>
#include <cstdint>

#include "format/opcode_table.h"
#include "format/opcodes.h"
#include "format/status.h"
#include "pict_vector_read/vector_reader.h"

namespace pict {

using OpcodeHandler = Status (*)(VectorReader* reader);

// The handler that the opcode table's slot gives `opcode` (0 to 0xFFFF);
// nullptr for an opcode that neither draws nor sets state.
OpcodeHandler DrawingHandlerOf(int32_t opcode);

// Bytes of the current opcode's data in the stream buffer.
inline size_t DataLength(const VectorReader& reader) {
  return reader.stream.length > 0 ? static_cast<size_t>(reader.stream.length) : 0;
}

// The data bytes that the opcode table gives a fixed-size opcode.
constexpr size_t TableDataSize(uint16_t opcode) {
  return FindOpcodeRange(opcode).data == OpcodeData::kFixed ? FindOpcodeRange(opcode).size : 0;
}

// A record whose data ends inside its fields.
inline constexpr Status kRecordCutShort{ERROR_FILE_READ};

// What a shape opcode does with its shape: the opcode's low three bits.
// The reserved verbs draw nothing.
enum class Verb { kFrame, kPaint, kErase, kInvert, kFill, kNone };
Verb VerbOf(int32_t opcode);

// The colour a pattern draws in: a pixel pattern's own colour, or the mix of
// the foreground and background colours by the share of set bits.
COLORREF PatternColour(const VectorReader& reader, const ReaderPattern& pattern);
// The highlight colour of a port that no HiliteColor changed.
inline constexpr COLORREF kDefaultHiliteColour = RGB(0xCC, 0xCC, 0xFF);
// A brush or pen made to draw `pattern` (a bit pattern in the foreground
// and background colours; a pixel pattern in its colour) in `mode`.
void SetBrushPattern(const VectorReader& reader, const ReaderPattern& pattern, int32_t mode, VectorBrush& brush);
void SetPenPattern(const VectorReader& reader, const ReaderPattern& pattern, int32_t mode, VectorPen& pen);
// The width of the strokes that the pen draws.
int32_t StrokeWidth(const VectorReader& reader);
// The outline pen and fill brush made again from the port's colours, pen
// size and patterns.
void RefreshPens(VectorReader* reader);

// Attributes: pen size, text size, foreground and background colours.
Status HandlePenSize(VectorReader* reader);
Status HandleTextSize(VectorReader* reader);
Status HandleRgbForeground(VectorReader* reader);
Status HandleRgbBackground(VectorReader* reader);
Status HandleClassicForeground(VectorReader* reader);
Status HandleClassicBackground(VectorReader* reader);
Status HandlePattern(VectorReader* reader);       // BkPat, PnPat, FillPat
Status HandlePixelPattern(VectorReader* reader);  // BkPixPat, PnPixPat, FillPixPat
Status HandleOvalSize(VectorReader* reader);
Status HandleTextFont(VectorReader* reader);
Status HandleTextFace(VectorReader* reader);
Status HandleFontName(VectorReader* reader);
Status HandlePenMode(VectorReader* reader);
Status HandleTextMode(VectorReader* reader);
Status HandleHiliteMode(VectorReader* reader);
Status HandleHiliteColour(VectorReader* reader);  // HiliteColor, DefHilite
Status HandleOpColour(VectorReader* reader);

// The RGB value (0x00BBGGRR) of a classic QuickDraw colour number; false for
// a number that names none of the eight colours.
bool ClassicColour(uint32_t number, COLORREF& colour);

// Clip: the clip region becomes a clip object for what is drawn after it.
Status HandleClip(VectorReader* reader);
// ShortComment and LongComment: the comments that change what is drawn.
Status HandleComment(VectorReader* reader);
// True while a smoothed polygon's lines and polygons are being gathered (or
// passed over after PolyIgnore): `points` are then kept, not drawn.
bool GatheredForSmoothing(VectorReader* reader, const VectorPoint* points, int32_t count, Status* status);
// Origin: later coordinates moved by its offset.
Status HandleOrigin(VectorReader* reader);
// The record moved by the picture's Origin, just before it is added.
void MoveByOrigin(const VectorReader& reader, int32_t type, void* record);

// Shapes.
Status HandleLine(VectorReader* reader);
Status HandleLineFrom(VectorReader* reader);
Status HandleRect(VectorReader* reader);
Status HandleRoundRect(VectorReader* reader);
Status HandleOval(VectorReader* reader);
Status HandleArc(VectorReader* reader);
Status HandlePoly(VectorReader* reader);
Status HandleRegion(VectorReader* reader);

// Text.
Status HandleLongText(VectorReader* reader);
Status HandleOffsetText(VectorReader* reader);

// Bit maps: the stream's decoded bit map as an image object at its
// destination rectangle.
Status HandleBitMap(VectorReader* reader);

// QuickTime images: the stream's CompressedQuickTime image decoded into a
// 32-bit image object on the place its matrix gives. A broken image is the
// drawing's failure; one without a decoder draws nothing.
Status HandleQuickTime(VectorReader* reader);
// True when the current opcode is the stand-in that a writer stored behind
// the QuickTime image just drawn, which is then not drawn.
bool PassesAsStandIn(VectorReader* reader);

// Adds an object to the drawing's single layer "0", creating the layer with
// the first object.
Status AddToDrawing(VectorReader* reader, int32_t type, const void* record);

// A picture point (v, h) as a drawing point: x = h, y = -v, z = 0.
VectorPoint DrawingPoint(int32_t v, int32_t h);

}  // namespace pict

#endif
