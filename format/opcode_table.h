// The one table of PICT opcodes: for each range of opcodes, how its data is
// laid out in the file (by the PICT format, in both picture versions), and
// beside it what each of the two readers does there: the raster scan, which
// looks for bit maps and passes everything else, and the vector stream, which
// hands drawing opcodes to its handlers.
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

struct OpcodeRange {
  uint16_t first;
  uint16_t last;
  OpcodeData data;
  uint8_t size;    // kFixed: data bytes; kCountLast: bytes up to and including the count
  uint8_t sizeV1;  // kFixed in a version-1 picture
  RasterRule raster;
  VectorRule vector;
};

namespace opcode_table {
using D = OpcodeData;
using R = RasterRule;
using V = VectorRule;
constexpr OpcodeRange Range(uint16_t first, uint16_t last, D data, uint8_t size, R raster = R::kSkip,
                            V vector = V::kHold) {
  return {first, last, data, size, size, raster, vector};
}
constexpr OpcodeRange None(uint16_t first, uint16_t last) { return Range(first, last, D::kNone, 0); }
constexpr OpcodeRange Fixed(uint16_t first, uint16_t last, uint8_t size) { return Range(first, last, D::kFixed, size); }
// Two-byte opcodes exist in version 2 only. The vector stream passes those
// whose data it can measure and draws none but QuickTime's images.
constexpr OpcodeRange Wide(uint16_t first, uint16_t last, D data, R raster = R::kSkip, V vector = V::kPass) {
  return Range(first, last, data, 0, raster, vector);
}
}  // namespace opcode_table

// Sorted by `first`; the ranges cover 0x0000 to 0xFFFF without gaps.
inline constexpr OpcodeRange kOpcodeTable[] = {
    opcode_table::None(0x0000, 0x0000),                                                // NOP
    opcode_table::Range(0x0001, 0x0001, OpcodeData::kSelfSized, 0),                    // Clip region
    opcode_table::Fixed(0x0002, 0x0002, 8),                                            // BkPat
    opcode_table::Fixed(0x0003, 0x0003, 2),                                            // TxFont
    opcode_table::Fixed(0x0004, 0x0004, 1),                                            // TxFace: a style byte
    opcode_table::Fixed(0x0005, 0x0005, 2),                                            // TxMode
    opcode_table::Fixed(0x0006, 0x0007, 4),                                            // SpExtra, PnSize
    opcode_table::Fixed(0x0008, 0x0008, 2),                                            // PnMode
    opcode_table::Fixed(0x0009, 0x000A, 8),                                            // PnPat, FillPat
    opcode_table::Fixed(0x000B, 0x000C, 4),                                            // OvSize, Origin
    opcode_table::Fixed(0x000D, 0x000D, 2),                                            // TxSize
    opcode_table::Fixed(0x000E, 0x000F, 4),                                            // FgColor, BkColor
    opcode_table::Fixed(0x0010, 0x0010, 8),                                            // TxRatio
    {0x0011, 0x0011, OpcodeData::kFixed, 2, 1, RasterRule::kSkip, VectorRule::kHold},  // VersionOp: 0x02FF / 1
    // Pixel patterns, measured by their structure: both readers pass them,
    // the vector stream keeping the pattern for the handlers.
    opcode_table::Range(0x0012, 0x0014, OpcodeData::kPixelPattern, 0),
    opcode_table::Fixed(0x0015, 0x0016, 2),  // PnLocHFrac, ChExtra
    // Reserved: the PICT format gives them no data.
    opcode_table::None(0x0017, 0x0019),
    opcode_table::Fixed(0x001A, 0x001B, 6),                          // RGBFgCol, RGBBkCol
    opcode_table::None(0x001C, 0x001C),                              // HiliteMode
    opcode_table::Fixed(0x001D, 0x001D, 6),                          // HiliteColor
    opcode_table::None(0x001E, 0x001E),                              // DefHilite
    opcode_table::Fixed(0x001F, 0x001F, 6),                          // OpColor
    opcode_table::Fixed(0x0020, 0x0020, 8),                          // Line
    opcode_table::Fixed(0x0021, 0x0021, 4),                          // LineFrom
    opcode_table::Fixed(0x0022, 0x0022, 6),                          // ShortLine
    opcode_table::Fixed(0x0023, 0x0023, 2),                          // ShortLineFrom
    opcode_table::Range(0x0024, 0x0027, OpcodeData::kLength16, 0),   // reserved
    opcode_table::Range(0x0028, 0x0028, OpcodeData::kCountLast, 5),  // LongText: v, h, count
    opcode_table::Range(0x0029, 0x002A, OpcodeData::kCountLast, 2),  // DHText, DVText: offset, count
    opcode_table::Range(0x002B, 0x002B, OpcodeData::kCountLast, 3),  // DHDVText: dh, dv, count
    opcode_table::Range(0x002C, 0x002F, OpcodeData::kLength16, 0),   // fontName, lineJustify, glyphState, reserved
    opcode_table::Fixed(0x0030, 0x0037, 8),                          // rectangles
    opcode_table::None(0x0038, 0x003F),                              // rectangles, same as last
    opcode_table::Fixed(0x0040, 0x0047, 8),                          // rounded rectangles
    opcode_table::None(0x0048, 0x004F),                              // rounded rectangles, same as last
    opcode_table::Fixed(0x0050, 0x0057, 8),                          // ovals
    opcode_table::None(0x0058, 0x005F),                              // ovals, same as last
    opcode_table::Fixed(0x0060, 0x0067, 12),                         // arcs: rectangle, start and arc angles
    opcode_table::Fixed(0x0068, 0x006F, 4),                          // arcs, same rectangle: the angles
    opcode_table::Range(0x0070, 0x0074, OpcodeData::kSelfSized, 0, RasterRule::kPolygon),  // polygons
    // Reserved: the PICT format gives them a polygon's data.
    opcode_table::Range(0x0075, 0x0077, OpcodeData::kSelfSized, 0),
    opcode_table::None(0x0078, 0x007F),                              // polygons, same as last
    opcode_table::Range(0x0080, 0x0084, OpcodeData::kSelfSized, 0),  // regions
    // Reserved: the PICT format gives them a region's data.
    opcode_table::Range(0x0085, 0x0087, OpcodeData::kSelfSized, 0),
    opcode_table::None(0x0088, 0x008F),  // regions, same as last
    // BitsRect, BitsRgn.
    opcode_table::Range(0x0090, 0x0091, OpcodeData::kBitMap, 0, RasterRule::kBitMap),
    opcode_table::Range(0x0092, 0x0097, OpcodeData::kLength16, 0),  // reserved
    // PackBitsRect, PackBitsRgn, DirectBitsRect, DirectBitsRgn: the PICT
    // format lays the direct records out as the others, a pixel map and its
    // rows, not as a self-sized record.
    opcode_table::Range(0x0098, 0x009B, OpcodeData::kBitMap, 0, RasterRule::kBitMap),
    opcode_table::Range(0x009C, 0x009F, OpcodeData::kLength16, 0),  // reserved
    opcode_table::Fixed(0x00A0, 0x00A0, 2),                         // ShortComment
    opcode_table::Range(0x00A1, 0x00A1, OpcodeData::kLongComment, 0),
    opcode_table::Range(0x00A2, 0x00AF, OpcodeData::kLength16, 0),                                        // reserved
    opcode_table::None(0x00B0, 0x00CF),                                                                   // reserved
    opcode_table::Range(0x00D0, 0x00FE, OpcodeData::kLength32, 0, RasterRule::kSkip, VectorRule::kPass),  // reserved
    opcode_table::Range(0x00FF, 0x00FF, OpcodeData::kNone, 0, RasterRule::kEnd),                          // OpEndPic
    // Reserved: twice the opcode's high byte in data. HeaderOp (0x0C00) is
    // the header's alone: the raster scan passes a second one by its size, a
    // drawing refuses it.
    opcode_table::Wide(0x0100, 0x0BFF, OpcodeData::kTwiceHighByte),
    opcode_table::Wide(0x0C00, 0x0C00, OpcodeData::kTwiceHighByte, RasterRule::kSkip, VectorRule::kRefuse),
    opcode_table::Wide(0x0C01, 0x7FFF, OpcodeData::kTwiceHighByte),
    opcode_table::Wide(0x8000, 0x80FF, OpcodeData::kNone),
    opcode_table::Wide(0x8100, 0x81FF, OpcodeData::kLength32),
    opcode_table::Wide(0x8200, 0x8200, OpcodeData::kLength32, RasterRule::kQuickTime, VectorRule::kQuickTime),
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

}  // namespace pict

#endif
