// The PICT opcodes that the readers and writers name, by QuickDraw's names.
// How each opcode's data is laid out is the opcode table's
// (format/opcode_table.h); these are only the numbers.
#ifndef PICT_FORMAT_OPCODES_H
#define PICT_FORMAT_OPCODES_H

#include <cstdint>

namespace pict {

inline constexpr uint16_t kOpClipRgn = 0x0001;  // Clip
inline constexpr uint16_t kOpBkPat = 0x0002;
inline constexpr uint16_t kOpTxFont = 0x0003;
inline constexpr uint16_t kOpTxFace = 0x0004;
inline constexpr uint16_t kOpTxMode = 0x0005;
inline constexpr uint16_t kOpPnSize = 0x0007;
inline constexpr uint16_t kOpPnMode = 0x0008;
inline constexpr uint16_t kOpPnPat = 0x0009;
inline constexpr uint16_t kOpFillPat = 0x000A;
inline constexpr uint16_t kOpOvSize = 0x000B;
inline constexpr uint16_t kOpOrigin = 0x000C;
inline constexpr uint16_t kOpTxSize = 0x000D;
inline constexpr uint16_t kOpFgColor = 0x000E;
inline constexpr uint16_t kOpBkColor = 0x000F;
inline constexpr uint16_t kOpVersion = 0x0011;
inline constexpr uint16_t kOpBkPixPat = 0x0012;
inline constexpr uint16_t kOpPnPixPat = 0x0013;
inline constexpr uint16_t kOpFillPixPat = 0x0014;
inline constexpr uint16_t kOpRGBFgCol = 0x001A;
inline constexpr uint16_t kOpRGBBkCol = 0x001B;
inline constexpr uint16_t kOpHiliteMode = 0x001C;
inline constexpr uint16_t kOpHiliteColor = 0x001D;
inline constexpr uint16_t kOpDefHilite = 0x001E;
inline constexpr uint16_t kOpOpColor = 0x001F;
inline constexpr uint16_t kOpLine = 0x0020;
inline constexpr uint16_t kOpLineFrom = 0x0021;
inline constexpr uint16_t kOpShortLine = 0x0022;
inline constexpr uint16_t kOpShortLineFrom = 0x0023;
inline constexpr uint16_t kOpLongText = 0x0028;
inline constexpr uint16_t kOpDHText = 0x0029;
inline constexpr uint16_t kOpDVText = 0x002A;
inline constexpr uint16_t kOpDHDVText = 0x002B;
inline constexpr uint16_t kOpFontName = 0x002C;
// The shapes: frame, paint, erase, invert and fill (the low three bits 0 to
// 4) of each kind; the Same forms (bit 3 set) reuse the last shape.
inline constexpr uint16_t kOpFrameRect = 0x0030;
inline constexpr uint16_t kOpPaintRect = 0x0031;
inline constexpr uint16_t kOpFillRect = 0x0034;
inline constexpr uint16_t kOpFrameArc = 0x0060;
inline constexpr uint16_t kOpFillArc = 0x0064;
inline constexpr uint16_t kOpFramePoly = 0x0070;
inline constexpr uint16_t kOpPaintPoly = 0x0071;
inline constexpr uint16_t kOpFillPoly = 0x0074;
inline constexpr uint16_t kOpPaintRgn = 0x0081;
inline constexpr uint16_t kOpInvertRgn = 0x0083;
inline constexpr uint16_t kOpFillRgn = 0x0084;
// Bit maps and pixel maps.
inline constexpr uint16_t kOpBitsRect = 0x0090;
inline constexpr uint16_t kOpBitsRgn = 0x0091;
inline constexpr uint16_t kOpPackBitsRect = 0x0098;
inline constexpr uint16_t kOpPackBitsRgn = 0x0099;
inline constexpr uint16_t kOpDirectBitsRect = 0x009A;
inline constexpr uint16_t kOpDirectBitsRgn = 0x009B;
inline constexpr uint16_t kOpShortComment = 0x00A0;
inline constexpr uint16_t kOpLongComment = 0x00A1;
inline constexpr uint16_t kOpEndOfPicture = 0x00FF;  // OpEndPic
inline constexpr uint16_t kOpHeader = 0x0C00;        // HeaderOp, version 2
inline constexpr uint16_t kOpCompressedQuickTime = 0x8200;
inline constexpr uint16_t kOpUncompressedQuickTime = 0x8201;

}  // namespace pict

#endif
