// The one table of PICT opcodes: for each range of opcodes, how its data is
// laid out in the file (by the PICT format, in both picture versions), and
// beside it what each of the two readers does there: the raster scan, which
// looks for bit maps and passes everything else, and the vector stream, which
// holds drawing opcodes' data for the handlers; and which of the drawing
// reader's handlers takes the opcode, by its slot.
//
// Version-1 opcodes are one byte, version-2 opcodes two bytes at even
// offsets: a version-2 picture follows data of odd length with a pad byte,
// which both readers pass. Sizes are the same in both versions but where the
// entry gives a version-1 size of its own.
#ifndef PICT_FORMAT_OPCODE_TABLE_H
#define PICT_FORMAT_OPCODE_TABLE_H

#include <cstddef>
#include <cstdint>

namespace pict {

// How the data that follows an opcode is laid out.
enum class OpcodeData : uint8_t {
  kNone,           // nothing follows the opcode
  kFixed,          // `size` bytes (`sizeV1` in a version-1 picture)
  kSelfSized,      // a 16-bit size that counts its own two bytes, then size - 2 bytes
  kLength16,       // a 16-bit length, then that many bytes
  kLongComment,    // a 16-bit kind, a 16-bit length, then that many bytes
  kLength32,       // a 32-bit length, then that many bytes
  kCountLast,      // `size` bytes, the last of them a count, then count bytes
  kPixelPattern,   // a PixPat, measured by walking its structure (format/pixel_pattern.h)
  kBitMap,         // a bit-map or pixel-map record with its rows, measured by its structure
  kTwiceHighByte,  // (opcode >> 8) * 2 bytes: the reserved two-byte opcodes 0x0100 to 0x7FFF
};

// What the raster scan does at the opcode.
enum class RasterRule : uint8_t {
  kSkip,       // passes the data
  kBitMap,     // stops: the record's rows are the image
  kEnd,        // OpEndPic
  kQuickTime,  // passes the image by its length and looks for a bit map behind it
  kPolygon,    // before the first bit map the picture is a drawing: refused; between bands passed
  kRefuse,     // stops: an opcode the scan does not pass leaves the picture to the drawing reader
};

// What the vector stream does at the opcode.
enum class VectorRule : uint8_t {
  kHold,       // reads the data into its buffer for the handlers (who drop what they do not draw)
  kPass,       // passes the data without holding it
  kQuickTime,  // notes where the image's data lies for its handler, and passes it
  kRefuse,     // ERROR_INVALID_REQUEST: an opcode that a drawing cannot hold
};

// Which of the drawing reader's handlers takes the opcode's data: a slot
// that the reader fills with its function (the functions live above this
// layer). kNone: the opcode neither draws nor sets state, its data is dropped.
enum class DrawingHandler : uint8_t {
  kNone,
  kClip,
  kPattern,  // BkPat, PnPat, FillPat
  kTextFont,
  kTextFace,
  kTextMode,
  kPenSize,
  kPenMode,
  kOvalSize,
  kOrigin,
  kTextSize,
  kClassicForeground,
  kClassicBackground,
  kPixelPattern,  // BkPixPat, PnPixPat, FillPixPat
  kRgbForeground,
  kRgbBackground,
  kHiliteMode,
  kHiliteColour,  // HiliteColor, DefHilite
  kOpColour,
  kLine,      // Line, ShortLine
  kLineFrom,  // LineFrom, ShortLineFrom
  kLongText,
  kOffsetText,  // DHText, DVText, DHDVText
  kFontName,
  kRect,
  kRoundRect,
  kOval,
  kArc,
  kPoly,
  kRegion,
  kBitMap,
  kComment,  // ShortComment, LongComment
  kQuickTime,
};
inline constexpr size_t kDrawingHandlerCount = static_cast<size_t>(DrawingHandler::kQuickTime) + 1;

struct OpcodeRange {
  uint16_t first;
  uint16_t last;
  OpcodeData data;
  uint8_t size;    // kFixed: data bytes; kCountLast: bytes up to and including the count
  uint8_t sizeV1;  // kFixed in a version-1 picture
  RasterRule raster;
  VectorRule vector;
  DrawingHandler drawing;
};

namespace opcode_table {
using D = OpcodeData;
using R = RasterRule;
using V = VectorRule;
using H = DrawingHandler;
constexpr OpcodeRange Range(uint16_t first, uint16_t last, D data, uint8_t size, H drawing = H::kNone,
                            R raster = R::kSkip, V vector = V::kHold) {
  return {first, last, data, size, size, raster, vector, drawing};
}
constexpr OpcodeRange None(uint16_t first, uint16_t last, H drawing = H::kNone) {
  return Range(first, last, D::kNone, 0, drawing);
}
constexpr OpcodeRange Fixed(uint16_t first, uint16_t last, uint8_t size, H drawing = H::kNone) {
  return Range(first, last, D::kFixed, size, drawing);
}
// Two-byte opcodes exist in version 2 only. The vector stream passes those
// whose data it can measure and draws none but QuickTime's images.
constexpr OpcodeRange Wide(uint16_t first, uint16_t last, D data, R raster = R::kSkip, V vector = V::kPass,
                           H drawing = H::kNone) {
  return Range(first, last, data, 0, drawing, raster, vector);
}
}  // namespace opcode_table

// Sorted by `first`; the ranges cover 0x0000 to 0xFFFF without gaps. The
// shape opcodes' low three bits are the verb: 0 to 4 frame, paint, erase,
// invert and fill, 5 to 7 reserved, which draw nothing.
inline constexpr OpcodeRange kOpcodeTable[] = {
    opcode_table::None(0x0000, 0x0000),                                                     // NOP
    opcode_table::Range(0x0001, 0x0001, OpcodeData::kSelfSized, 0, DrawingHandler::kClip),  // Clip region
    opcode_table::Fixed(0x0002, 0x0002, 8, DrawingHandler::kPattern),                       // BkPat
    opcode_table::Fixed(0x0003, 0x0003, 2, DrawingHandler::kTextFont),                      // TxFont
    opcode_table::Fixed(0x0004, 0x0004, 1, DrawingHandler::kTextFace),                      // TxFace: a style byte
    opcode_table::Fixed(0x0005, 0x0005, 2, DrawingHandler::kTextMode),                      // TxMode
    opcode_table::Fixed(0x0006, 0x0006, 4),                                                 // SpExtra
    opcode_table::Fixed(0x0007, 0x0007, 4, DrawingHandler::kPenSize),                       // PnSize
    opcode_table::Fixed(0x0008, 0x0008, 2, DrawingHandler::kPenMode),                       // PnMode
    opcode_table::Fixed(0x0009, 0x000A, 8, DrawingHandler::kPattern),                       // PnPat, FillPat
    opcode_table::Fixed(0x000B, 0x000B, 4, DrawingHandler::kOvalSize),                      // OvSize
    opcode_table::Fixed(0x000C, 0x000C, 4, DrawingHandler::kOrigin),                        // Origin
    opcode_table::Fixed(0x000D, 0x000D, 2, DrawingHandler::kTextSize),                      // TxSize
    opcode_table::Fixed(0x000E, 0x000E, 4, DrawingHandler::kClassicForeground),             // FgColor
    opcode_table::Fixed(0x000F, 0x000F, 4, DrawingHandler::kClassicBackground),             // BkColor
    opcode_table::Fixed(0x0010, 0x0010, 8),                                                 // TxRatio
    // VersionOp: 0x02FF in version 2, 1 in version 1.
    {0x0011, 0x0011, OpcodeData::kFixed, 2, 1, RasterRule::kSkip, VectorRule::kHold, DrawingHandler::kNone},
    // Pixel patterns, measured by their structure: both readers pass them,
    // the vector stream keeping the pattern for the handlers.
    opcode_table::Range(0x0012, 0x0014, OpcodeData::kPixelPattern, 0, DrawingHandler::kPixelPattern),
    opcode_table::Fixed(0x0015, 0x0016, 2),  // PnLocHFrac, ChExtra
    // Reserved: the PICT format gives them no data.
    opcode_table::None(0x0017, 0x0019),
    opcode_table::Fixed(0x001A, 0x001A, 6, DrawingHandler::kRgbForeground),                     // RGBFgCol
    opcode_table::Fixed(0x001B, 0x001B, 6, DrawingHandler::kRgbBackground),                     // RGBBkCol
    opcode_table::None(0x001C, 0x001C, DrawingHandler::kHiliteMode),                            // HiliteMode
    opcode_table::Fixed(0x001D, 0x001D, 6, DrawingHandler::kHiliteColour),                      // HiliteColor
    opcode_table::None(0x001E, 0x001E, DrawingHandler::kHiliteColour),                          // DefHilite
    opcode_table::Fixed(0x001F, 0x001F, 6, DrawingHandler::kOpColour),                          // OpColor
    opcode_table::Fixed(0x0020, 0x0020, 8, DrawingHandler::kLine),                              // Line
    opcode_table::Fixed(0x0021, 0x0021, 4, DrawingHandler::kLineFrom),                          // LineFrom
    opcode_table::Fixed(0x0022, 0x0022, 6, DrawingHandler::kLine),                              // ShortLine
    opcode_table::Fixed(0x0023, 0x0023, 2, DrawingHandler::kLineFrom),                          // ShortLineFrom
    opcode_table::Range(0x0024, 0x0027, OpcodeData::kLength16, 0),                              // reserved
    opcode_table::Range(0x0028, 0x0028, OpcodeData::kCountLast, 5, DrawingHandler::kLongText),  // LongText: v, h, count
    // DHText, DVText: offset, count; DHDVText: dh, dv, count.
    opcode_table::Range(0x0029, 0x002A, OpcodeData::kCountLast, 2, DrawingHandler::kOffsetText),
    opcode_table::Range(0x002B, 0x002B, OpcodeData::kCountLast, 3, DrawingHandler::kOffsetText),
    opcode_table::Range(0x002C, 0x002C, OpcodeData::kLength16, 0, DrawingHandler::kFontName),  // fontName
    opcode_table::Range(0x002D, 0x002F, OpcodeData::kLength16, 0),       // lineJustify, glyphState, reserved
    opcode_table::Fixed(0x0030, 0x0034, 8, DrawingHandler::kRect),       // rectangles
    opcode_table::Fixed(0x0035, 0x0037, 8),                              // reserved verbs
    opcode_table::None(0x0038, 0x003C, DrawingHandler::kRect),           // rectangles, same as last
    opcode_table::None(0x003D, 0x003F),                                  // reserved verbs
    opcode_table::Fixed(0x0040, 0x0044, 8, DrawingHandler::kRoundRect),  // rounded rectangles
    opcode_table::Fixed(0x0045, 0x0047, 8),                              // reserved verbs
    opcode_table::None(0x0048, 0x004C, DrawingHandler::kRoundRect),      // rounded rectangles, same as last
    opcode_table::None(0x004D, 0x004F),                                  // reserved verbs
    opcode_table::Fixed(0x0050, 0x0054, 8, DrawingHandler::kOval),       // ovals
    opcode_table::Fixed(0x0055, 0x0057, 8),                              // reserved verbs
    opcode_table::None(0x0058, 0x005C, DrawingHandler::kOval),           // ovals, same as last
    opcode_table::None(0x005D, 0x005F),                                  // reserved verbs
    opcode_table::Fixed(0x0060, 0x0064, 12, DrawingHandler::kArc),       // arcs: rectangle, start and arc angles
    opcode_table::Fixed(0x0065, 0x0067, 12),                             // reserved verbs
    opcode_table::Fixed(0x0068, 0x006C, 4, DrawingHandler::kArc),        // arcs, same rectangle: the angles
    opcode_table::Fixed(0x006D, 0x006F, 4),                              // reserved verbs
    // Polygons.
    opcode_table::Range(0x0070, 0x0074, OpcodeData::kSelfSized, 0, DrawingHandler::kPoly, RasterRule::kPolygon),
    // Reserved: the PICT format gives them a polygon's data.
    opcode_table::Range(0x0075, 0x0077, OpcodeData::kSelfSized, 0),
    // Polygons and regions "same as last", which QuickDraw lists as not
    // implemented: no data, nothing drawn.
    opcode_table::None(0x0078, 0x007F),
    opcode_table::Range(0x0080, 0x0084, OpcodeData::kSelfSized, 0, DrawingHandler::kRegion),  // regions
    // Reserved: the PICT format gives them a region's data.
    opcode_table::Range(0x0085, 0x0087, OpcodeData::kSelfSized, 0),
    opcode_table::None(0x0088, 0x008F),  // regions, same as last
    // BitsRect, BitsRgn.
    opcode_table::Range(0x0090, 0x0091, OpcodeData::kBitMap, 0, DrawingHandler::kBitMap, RasterRule::kBitMap),
    opcode_table::Range(0x0092, 0x0097, OpcodeData::kLength16, 0),  // reserved
    // PackBitsRect, PackBitsRgn, DirectBitsRect, DirectBitsRgn: the PICT
    // format lays the direct records out as the others, a pixel map and its
    // rows, not as a self-sized record.
    opcode_table::Range(0x0098, 0x009B, OpcodeData::kBitMap, 0, DrawingHandler::kBitMap, RasterRule::kBitMap),
    opcode_table::Range(0x009C, 0x009F, OpcodeData::kLength16, 0),                               // reserved
    opcode_table::Fixed(0x00A0, 0x00A0, 2, DrawingHandler::kComment),                            // ShortComment
    opcode_table::Range(0x00A1, 0x00A1, OpcodeData::kLongComment, 0, DrawingHandler::kComment),  // LongComment
    opcode_table::Range(0x00A2, 0x00AF, OpcodeData::kLength16, 0),                               // reserved
    opcode_table::None(0x00B0, 0x00CF),                                                          // reserved
    // Reserved with a 32-bit length, then OpEndPic.
    opcode_table::Range(0x00D0, 0x00FE, OpcodeData::kLength32, 0, DrawingHandler::kNone, RasterRule::kSkip,
                        VectorRule::kPass),
    opcode_table::Range(0x00FF, 0x00FF, OpcodeData::kNone, 0, DrawingHandler::kNone, RasterRule::kEnd),
    // Reserved: twice the opcode's high byte in data. HeaderOp (0x0C00) is
    // the header's alone: the raster scan passes a second one by its size, a
    // drawing refuses it.
    opcode_table::Wide(0x0100, 0x0BFF, OpcodeData::kTwiceHighByte),
    opcode_table::Wide(0x0C00, 0x0C00, OpcodeData::kTwiceHighByte, RasterRule::kSkip, VectorRule::kRefuse),
    opcode_table::Wide(0x0C01, 0x7FFF, OpcodeData::kTwiceHighByte),
    opcode_table::Wide(0x8000, 0x80FF, OpcodeData::kNone),
    opcode_table::Wide(0x8100, 0x81FF, OpcodeData::kLength32),
    // CompressedQuickTime: the one two-byte opcode that a drawing draws.
    opcode_table::Wide(0x8200, 0x8200, OpcodeData::kLength32, RasterRule::kQuickTime, VectorRule::kQuickTime,
                       DrawingHandler::kQuickTime),
    opcode_table::Wide(0x8201, 0x8201, OpcodeData::kLength32, RasterRule::kQuickTime),  // UncompressedQuickTime
    // Reserved with a 32-bit length; the raster scan stops at them and leaves
    // the picture to the drawing reader, which passes them by their length.
    opcode_table::Wide(0x8202, 0xFEFF, OpcodeData::kLength32, RasterRule::kRefuse),
    // The drawing reader passes 0xFF00 as an opcode without data.
    opcode_table::Wide(0xFF00, 0xFF00, OpcodeData::kNone, RasterRule::kRefuse, VectorRule::kHold),
    opcode_table::Wide(0xFF01, 0xFFFE, OpcodeData::kLength32, RasterRule::kRefuse),
    opcode_table::Wide(0xFFFF, 0xFFFF, OpcodeData::kLength32),
};

// The range that holds `opcode`.
constexpr const OpcodeRange& FindOpcodeRange(uint16_t opcode) {
  size_t low = 0;
  size_t high = sizeof(kOpcodeTable) / sizeof(kOpcodeTable[0]) - 1;
  while (low < high) {  // the last range whose first is <= opcode
    const size_t middle = (low + high + 1) / 2;
    if (kOpcodeTable[middle].first <= opcode)
      low = middle;
    else
      high = middle - 1;
  }
  return kOpcodeTable[low];
}

// Data bytes of an opcode of fixed size in a picture of `version`.
constexpr int32_t FixedDataSize(const OpcodeRange& range, int32_t version) {
  return version == 1 ? range.sizeV1 : range.size;
}

// Data bytes of a reserved two-byte opcode of kTwiceHighByte data.
constexpr int32_t TwiceHighByteDataSize(uint16_t opcode) { return (opcode >> 8) * 2; }

// Bytes of a version-2 record whose opcode has data of a fixed size: the
// two-byte opcode and its data. 0 for opcodes whose data size varies.
constexpr int32_t FixedRecordSize(uint16_t opcode) {
  const OpcodeRange& range = FindOpcodeRange(opcode);
  return range.data == OpcodeData::kFixed ? 2 + range.size : 0;
}

// Lines, text and the shapes (0x20 to 0x8F, the reserved 0x24 to 0x27 not):
// the one-byte opcodes that draw, bit maps aside.
constexpr bool DrawsShapeOrText(uint16_t opcode) {
  return opcode >= 0x20 && opcode <= 0x8F && !(opcode >= 0x24 && opcode <= 0x27);
}

constexpr bool OpcodeTableCoversAllOpcodes() {
  uint32_t next = 0;
  for (const OpcodeRange& range : kOpcodeTable) {
    if (range.first != next || range.last < range.first) return false;
    // Twice the high byte is the data of version 2's reserved 0x0100 to
    // 0x7FFF alone, and theirs all.
    const bool reservedTwoByte = range.first >= 0x0100 && range.last <= 0x7FFF;
    if ((range.data == OpcodeData::kTwiceHighByte) != reservedTwoByte) return false;
    next = static_cast<uint32_t>(range.last) + 1;
  }
  return next == 0x10000;
}
static_assert(OpcodeTableCoversAllOpcodes(), "the opcode table must cover every opcode once, in order");

// A handler reads what the vector stream holds for it: QuickTime's images,
// which the stream passes, are found by the place it notes.
constexpr bool DrawingHandlersGetTheirData() {
  for (const OpcodeRange& range : kOpcodeTable) {
    if ((range.drawing == DrawingHandler::kQuickTime) != (range.vector == VectorRule::kQuickTime)) return false;
    if (range.drawing != DrawingHandler::kNone && range.drawing != DrawingHandler::kQuickTime &&
        range.vector != VectorRule::kHold)
      return false;
  }
  return true;
}
static_assert(DrawingHandlersGetTheirData(), "a drawing handler must sit on an opcode whose data the stream keeps");

}  // namespace pict

#endif
