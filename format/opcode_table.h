// How the raster side passes over each PICT opcode: one table of opcode
// ranges with the rule that their data follows. The same table serves both
// picture versions; a version-1 picture can only hold the one-byte values.
#ifndef PICT_FORMAT_OPCODE_TABLE_H
#define PICT_FORMAT_OPCODE_TABLE_H

#include <cstdint>

namespace pict {

enum class OpcodeRule : uint8_t {
  kNoData,        // nothing follows the opcode
  kFixed,         // `size` bytes
  kSelfSized,     // a 16-bit size that counts its own two bytes, then size - 2 bytes
  kLength16,      // a 16-bit length, then that many bytes
  kLongComment,   // a 16-bit kind, a 16-bit length, then that many bytes
  kLength32,      // a 32-bit length, then that many bytes
  kCountLast,     // `size` bytes, the last of them a count, then count bytes
  kBitMap,        // a bit-map record: the scan stops here
  kEndOfPicture,  // OpEndPic
  kPixelPattern,  // a PixPat, measured by walking its structure (format/pixel_pattern.h)
  kQuickTime,     // a compressed or uncompressed QuickTime image: a 32-bit length, then that many bytes
  kPolygon,       // refused before the first bit map; between bands, self-sized
  kRefused,       // data whose length the raster side cannot tell
};

struct OpcodeRange {
  uint16_t first;
  uint16_t last;
  OpcodeRule rule;
  uint16_t size;
};

// Sorted by `first`; the ranges cover 0x0000 to 0xFFFF without gaps.
inline constexpr OpcodeRange kOpcodeTable[] = {
    {0x0000, 0x0000, OpcodeRule::kNoData, 0},
    {0x0001, 0x0001, OpcodeRule::kSelfSized, 0},     // Clip region
    {0x0002, 0x0002, OpcodeRule::kFixed, 8},         // BkPat
    {0x0003, 0x0005, OpcodeRule::kFixed, 2},         // TxFont, TxFace, TxMode
    {0x0006, 0x0007, OpcodeRule::kFixed, 4},         // SpExtra, PnSize
    {0x0008, 0x0008, OpcodeRule::kFixed, 2},         // PnMode
    {0x0009, 0x000A, OpcodeRule::kFixed, 8},         // PnPat, FillPat
    {0x000B, 0x000C, OpcodeRule::kFixed, 4},         // OvSize, Origin
    {0x000D, 0x000D, OpcodeRule::kFixed, 2},         // TxSize
    {0x000E, 0x000F, OpcodeRule::kFixed, 4},         // FgColor, BkColor
    {0x0010, 0x0010, OpcodeRule::kFixed, 8},         // TxRatio
    {0x0011, 0x0011, OpcodeRule::kFixed, 2},         // VersionOp
    {0x0012, 0x0014, OpcodeRule::kPixelPattern, 0},  // BkPixPat, PnPixPat, FillPixPat
    {0x0015, 0x0016, OpcodeRule::kFixed, 2},         // PnLocHFrac, ChExtra
    {0x0017, 0x0019, OpcodeRule::kRefused, 0},
    {0x001A, 0x001B, OpcodeRule::kFixed, 6},      // RGBFgCol, RGBBkCol
    {0x001C, 0x001C, OpcodeRule::kNoData, 0},     // HiliteMode
    {0x001D, 0x001D, OpcodeRule::kFixed, 6},      // HiliteColor
    {0x001E, 0x001E, OpcodeRule::kNoData, 0},     // DefHilite
    {0x001F, 0x001F, OpcodeRule::kFixed, 6},      // OpColor
    {0x0020, 0x0020, OpcodeRule::kFixed, 8},      // Line
    {0x0021, 0x0021, OpcodeRule::kFixed, 4},      // LineFrom
    {0x0022, 0x0022, OpcodeRule::kFixed, 6},      // ShortLine
    {0x0023, 0x0023, OpcodeRule::kFixed, 2},      // ShortLineFrom
    {0x0024, 0x0027, OpcodeRule::kLength16, 0},   // reserved: a length, then data
    {0x0028, 0x0028, OpcodeRule::kCountLast, 5},  // LongText
    {0x0029, 0x002A, OpcodeRule::kCountLast, 2},  // DHText, DVText
    {0x002B, 0x002B, OpcodeRule::kCountLast, 3},  // DHDVText
    {0x002C, 0x002C, OpcodeRule::kCountLast, 5},  // fontName
    {0x002D, 0x002D, OpcodeRule::kFixed, 10},     // lineJustify
    {0x002E, 0x002E, OpcodeRule::kLength16, 0},   // glyphState: a length (4), then the flags
    {0x002F, 0x002F, OpcodeRule::kLength16, 0},   // reserved
    {0x0030, 0x0037, OpcodeRule::kFixed, 8},      // rectangles
    {0x0038, 0x003F, OpcodeRule::kNoData, 0},     // rectangles, same as last
    {0x0040, 0x0047, OpcodeRule::kFixed, 8},      // rounded rectangles
    {0x0048, 0x004F, OpcodeRule::kNoData, 0},
    {0x0050, 0x0057, OpcodeRule::kFixed, 8},  // ovals
    {0x0058, 0x005F, OpcodeRule::kNoData, 0},
    {0x0060, 0x0067, OpcodeRule::kFixed, 12},   // arcs
    {0x0068, 0x006F, OpcodeRule::kFixed, 4},    // arcs, same rectangle
    {0x0070, 0x0077, OpcodeRule::kPolygon, 0},  // polygons
    {0x0078, 0x007F, OpcodeRule::kNoData, 0},
    {0x0080, 0x0087, OpcodeRule::kSelfSized, 0},  // regions
    {0x0088, 0x008F, OpcodeRule::kNoData, 0},
    {0x0090, 0x0091, OpcodeRule::kBitMap, 0},    // BitsRect, BitsRgn
    {0x0092, 0x0097, OpcodeRule::kLength16, 0},  // reserved
    {0x0098, 0x009B, OpcodeRule::kBitMap, 0},    // PackBitsRect/Rgn, DirectBitsRect/Rgn
    {0x009C, 0x009F, OpcodeRule::kLength16, 0},  // reserved
    {0x00A0, 0x00A0, OpcodeRule::kFixed, 2},     // ShortComment
    {0x00A1, 0x00A1, OpcodeRule::kLongComment, 0},
    {0x00A2, 0x00AF, OpcodeRule::kLength16, 0},
    {0x00B0, 0x00CF, OpcodeRule::kNoData, 0},
    {0x00D0, 0x00FE, OpcodeRule::kLength32, 0},
    {0x00FF, 0x00FF, OpcodeRule::kEndOfPicture, 0},
    {0x0100, 0x01FF, OpcodeRule::kFixed, 2},
    {0x0200, 0x02FE, OpcodeRule::kFixed, 4},
    {0x02FF, 0x0BFE, OpcodeRule::kFixed, 2},
    {0x0BFF, 0x0BFF, OpcodeRule::kFixed, 22},
    {0x0C00, 0x7EFF, OpcodeRule::kFixed, 24},  // HeaderOp and the reserved opcodes after it
    {0x7F00, 0x7FFF, OpcodeRule::kFixed, 254},
    {0x8000, 0x80FF, OpcodeRule::kNoData, 0},
    {0x8100, 0x81FF, OpcodeRule::kLength32, 0},
    {0x8200, 0x8201, OpcodeRule::kQuickTime, 0},  // CompressedQuickTime, UncompressedQuickTime
    {0x8202, 0xFFFE, OpcodeRule::kRefused, 0},
    {0xFFFF, 0xFFFF, OpcodeRule::kLength32, 0},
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

// Bytes of a version-2 record whose opcode has data of a fixed size: the
// two-byte opcode and its data. 0 for opcodes whose data size varies.
constexpr int32_t FixedRecordSize(uint16_t opcode) {
  const OpcodeRange& range = FindOpcodeRange(opcode);
  return range.rule == OpcodeRule::kFixed ? 2 + range.size : 0;
}

}  // namespace pict

#endif
