// The state of one vector read: the binding, the drawing that receives the
// objects, the opcode stream over the picture and the drawing attributes.
#ifndef PICT_VECTOR_READ_VECTOR_READER_H
#define PICT_VECTOR_READ_VECTOR_READER_H

#include <cstdint>

#include "format/big_endian.h"
#include "format/limits.h"
#include "format/pixel_pattern.h"
#include "format/status.h"
#include "kernel_io/kernel_io.h"
#include "kernel_io/quicktime_head.h"
#include "kernel_io/vector_binding.h"
#include "pict_vector_read/region_rects.h"
#include "platform/vector/qxveclib.h"

namespace pict {

// The mask region of an image, in picture coordinates, when it leaves part
// of the image's destination out; `masked` with no rectangles is a region of
// no area.
struct ImageMask {
  bool masked = false;
  RegionRects rects;
  bool ShowsNothing() const { return masked && rects.count == 0; }
};

// A bit-map record (BitsRect, BitsRgn, PackBitsRect, PackBitsRgn,
// DirectBitsRect, DirectBitsRgn) decoded to the pixels of an image object:
// the srcRect's part of the bounds, 32 bits (blue, green, red, pad) for 16-
// and 32-bit pixels, 8-bit indexes for 2-, 4- and 8-bit pixels, 1 bit for
// 1-bit pixels, with the colour table (a plain bit map: background, then
// foreground colour).
struct StreamBitMap {
  PictRect destination{};
  int32_t mode = 0;  // the record's transfer mode
  int32_t width = 0;
  int32_t height = 0;
  int32_t bitsPerPixel = 0;
  int32_t rowBytes = 0;
  KernelBlock pixels;
  int32_t paletteCount = 0;
  COLORREF palette[256] = {};
  bool plainBitMap = false;  // no colour table: drawn in the port's colours
  // The mask region of BitsRgn, PackBitsRgn and DirectBitsRgn.
  ImageMask mask;
};

// One opcode at a time, with its data in a buffer that grows to fit.
struct OpcodeStream {
  int32_t file = -1;      // kernel handle, -1 while closed
  int32_t version = 0;    // 1 or 2 once the header is read
  int32_t opcode = 0;     // current opcode, 0 to 0xFFFF
  int32_t opcodeAt = -1;  // where the current opcode starts in the file, -1 before the first
  // Where the next opcode starts when the stream knows it from the data it
  // measured, so that it need not ask the kernel at every opcode; -1 when
  // it must ask.
  int32_t nextAt = -1;
  KernelBlock buffer;  // grows to the longest data held, never shrinks
  // The current opcode's data: `length` bytes in the buffer (or, where a
  // test hands a handler its data, in the test's bytes).
  const uint8_t* data = nullptr;
  int32_t length = 0;
  // The rectangle that the drawing's coordinates fill, once the header is
  // read: the picture frame, or an extended header's source rectangle.
  PictRect frame{};
  // The structure of the current opcode's pixel pattern (BkPixPat, PnPixPat,
  // FillPixPat), whose data the stream does not keep, and its pixels
  // (uint32_t 0x00RRGGBB) when it kept them; a handler may take the block.
  PixelPattern pixelPattern{};
  KernelBlock pixelPatternPixels;
  // The pixels that the picture's pixel patterns may still keep.
  int64_t pixelPatternBudget = kMaxPixelPatternPixelsPerPicture;
  // The current opcode's bit map (0x90, 0x91, 0x98 to 0x9B), decoded.
  StreamBitMap bitMap;
  // The current CompressedQuickTime opcode's data, which the stream passed:
  // where it starts in the file (behind the 32-bit length) and its length.
  int32_t quickTimeOffset = 0;
  uint32_t quickTimeLength = 0;
};

// A pattern of the port as QuickDraw keeps it: eight rows of eight bits
// (set bits draw in the foreground colour, clear bits in the background
// colour), or a pixel pattern's own colour.
struct ReaderPattern {
  uint8_t bits[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  bool hasColour = false;  // a pixel pattern: `colour` whatever the port's colours
  COLORREF colour = 0;
  // A pixel pattern's pixels (COLORREF), rows top first, when the stream kept
  // them (pixelWidth 0 otherwise).
  int32_t pixelWidth = 0, pixelHeight = 0;
  KernelBlock pixels;
  const COLORREF* Pixels() const { return static_cast<const COLORREF*>(pixels.get()); }
};

// The points a block of the reader's holds.
inline VectorPoint* PointsIn(const KernelBlock& block) { return static_cast<VectorPoint*>(block.get()); }

// A font number that a FontName record named.
struct ReaderFontName {
  uint16_t number = 0;
  char name[32] = {};
};

inline constexpr int32_t kReaderFontNames = 16;

struct VectorReader {
  VectorBinding binding;
  // Set by the caller: the reader makes the drawing and frees it (else it
  // fills the caller's `drawing`).
  bool ownsDrawing = false;
  VectorHandle* drawing = nullptr;
  KernelBlock ownedDrawing;  // the storage of the drawing the reader made
  OpcodeStream stream;
  bool layerCreated = false;  // the drawing has the layer its objects go in
  VectorPen outlinePen{};
  VectorPen invisiblePen{};
  VectorBrush fillBrush{};
  VectorBrush hollowBrush{};
  int32_t textSize = 0;
  VectorPoint lastRectangle[2]{};
  VectorPoint penPosition{};
  VectorPoint textPosition{};
  KernelBlock polygonPoints;  // VectorPoints of the current polygon, grown as needed

  // The port as QuickDraw draws with it. The pens and brushes above are made
  // from these for every object: frame in the pen pattern, paint in the pen
  // pattern, fill in the fill pattern, erase in the background pattern.
  COLORREF foreground = 0;         // black
  COLORREF background = 0xFFFFFF;  // white
  ReaderPattern penPattern;        // black
  ReaderPattern fillPattern;       // black
  ReaderPattern backPattern;       // white
  int32_t penWidth = 1;            // the pen's horizontal and vertical size
  int32_t penHeight = 1;
  int32_t ovalWidth = 0;  // corners of rounded rectangles (OvSize)
  int32_t ovalHeight = 0;
  uint16_t fontNumber = 0;
  uint8_t textFace = 0;
  ReaderFontName fontNames[kReaderFontNames];
  int32_t fontNameCount = 0;
  // Transfer modes (PnMode, TxMode), OpColor and the highlight colour;
  // HiliteMode makes the next drawing highlight instead of inverting.
  int32_t penMode = VECTOR_MODE_PATTERN;  // patCopy
  int32_t textMode = VECTOR_MODE_OR;      // srcOr
  COLORREF opColour = 0;                  // black
  COLORREF hiliteColour = 0;              // set by ResetVectorReader
  bool hiliteNext = false;
  // Picture comments: text turned by TextBegin about the point TextCenter
  // gives, until TextEnd; text that is PostScript code for printers
  // (TextIsPostScript until PostScriptEnd), not drawn; SetLineWidth's
  // fraction that the pen's width is scaled by.
  bool textTurned = false;
  double textAngle = 0;  // degrees, clockwise
  double textCentreX = 0, textCentreY = 0;
  // The centre in drawing units, fixed by the first text after TextBegin or
  // TextCenter: the texts up to TextEnd turn about it as one block.
  bool textCentreFixed = false;
  VectorPoint textCentre{};
  bool textIsPostScript = false;
  double lineWidthScale = 1;
  // PolyBegin ... PolyEnd with PolySmooth: the points of the lines and
  // polygons between them (up to PolyIgnore) are the control polygon of a
  // smooth curve drawn at PolyEnd in place of them; PolySmooth's verb (1
  // frame, 2 fill, 4 close), PolyClose closes it too.
  bool polyOpen = false;
  bool polyIgnoring = false;
  int32_t polySmoothVerb = 0;
  bool polyClosed = false;
  KernelBlock smoothPoints;  // VectorPoints, grown as needed
  int32_t smoothCount = 0;
  // Origin: what the picture's coordinates are moved by.
  int32_t originH = 0, originV = 0;
  // A clip object of the drawing holds: a Clip opcode left part of the frame
  // out. Until then the picture draws unclipped.
  bool clipped = false;
  // The stand-in behind the last QuickTime image drawn, while it may come.
  QuickTimeStandIn standIn;
};

// Brings every field but the binding and the owns-drawing flag to its initial
// value; a caller's drawing stays attached. Releases nothing.
void ResetVectorReader(VectorReader* reader);
// Frees the drawing (and its storage when owned), the polygon block and the
// stream's buffer, then resets. The file is the caller's.
void ReleaseVectorReader(VectorReader* reader);
// Reads the picture on `file` into the reader's drawing.
Status RunVectorReader(VectorReader* reader, int32_t file);

}  // namespace pict

#endif
