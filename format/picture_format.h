// The fixed parts of a PICT file: the preamble, the picture start (picSize,
// picFrame), the version marks, the version-2 header, the rectangular clip,
// and the size of a row of pixels. Readers, writers and hosts take them from
// here.
#ifndef PICT_FORMAT_PICTURE_FORMAT_H
#define PICT_FORMAT_PICTURE_FORMAT_H

#include <cstdint>

#include "format/big_endian.h"
#include "format/opcodes.h"

namespace pict {

// A picture file begins with 512 bytes that belong to the application that
// wrote it; the picture itself (picSize, picFrame, opcodes) follows.
inline constexpr int32_t kPreambleSize = 512;
inline constexpr int32_t kPicSizeOffset = kPreambleSize;
inline constexpr int32_t kPicFrameOffset = kPreambleSize + 2;
inline constexpr int32_t kVersionMarkOffset = kPreambleSize + 10;  // after picSize and picFrame
inline constexpr int32_t kPictureFrameSize = 8;                    // top, left, bottom, right
inline constexpr int32_t kOpcodeSize = 2;                          // a version-2 opcode

// Version 1: the one-byte opcode VersionOp (0x11) and the version 1.
inline constexpr uint8_t kVersion1Mark[2] = {0x11, 0x01};
// Version 2: the two-byte VersionOp 0x0011 with the version 0x02FF, then
// HeaderOp 0x0C00 with 24 bytes of header data.
inline constexpr uint16_t kVersion2 = 0x02FF;
inline constexpr uint8_t kVersion2Mark[2] = {0x00, 0x11};
inline constexpr uint8_t kVersion2Header[4] = {0x02, 0xFF, 0x0C, 0x00};
inline constexpr uint16_t kStandardHeaderVersion = 0xFFFF;  // bounding box in 16.16 fixed point
inline constexpr uint16_t kExtendedHeaderVersion = 0xFFFE;  // resolution and source rectangle

// Where the first opcode after the header lies.
inline constexpr int32_t kFirstOpcodeVersion1 = kVersionMarkOffset + 2;
inline constexpr int32_t kFirstOpcodeVersion2 = kVersionMarkOffset + 30;

inline constexpr uint16_t kRectRegionSize = 10;  // rgnSize of a region that is only its rectangle

inline constexpr int32_t kDefaultResolution = 72;

// Bytes of `width` pixels of `bitsPerPixel` bits, rounded up to a whole byte
// (a row as it is packed, before any padding of the writer or the host).
constexpr int64_t PixelRowBytes(int32_t bitsPerPixel, int64_t width) { return (width * bitsPerPixel + 7) / 8; }

// A bit-map record's rowBytes: its high bit marks a pixel map (QuickDraw's
// way to tell them apart), and the two top bits are flags, not part of it.
inline constexpr uint16_t kPixMapFlag = 0x8000;
inline constexpr uint16_t kRowBytesMask = 0x3FFF;

// PackBits rows of a bit-map record: each behind a count of one byte while
// the row bytes (four a pixel for 24-bit pixels) are 250 or fewer, of two
// bytes above; rows under 8 bytes are stored plain, not packed.
inline constexpr int32_t kOneByteCountRowBytes = 250;
inline constexpr int32_t kPlainRowBytes = 8;
constexpr int32_t CountBytesFor(int64_t countWidthRowBytes) {
  return countWidthRowBytes > kOneByteCountRowBytes ? 2 : 1;
}

// A 5-bit component of a 16-bit pixel widened to 8 bits, its top bits
// repeated below: 0 stays 0 and 31 becomes 255.
constexpr uint8_t Widen5To8(uint32_t value) { return static_cast<uint8_t>((value << 3) | (value >> 2)); }

// Pixel sizes of the pixel maps that the reader decodes.
constexpr bool IsReadablePixelSize(int32_t pixelSize) {
  return pixelSize == 1 || pixelSize == 2 || pixelSize == 4 || pixelSize == 8 || pixelSize == 16 || pixelSize == 32;
}

// Depths of the raster pictures that the writer produces.
constexpr bool IsWritableDepth(int32_t bitsPerPixel) {
  return bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 16 || bitsPerPixel == 24;
}

// Depths whose pixels are indexes into a colour table.
constexpr bool IsIndexedDepth(int32_t bitsPerPixel) {
  return bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4 || bitsPerPixel == 8;
}

// picSize (0: unknown), picFrame, and the version-2 header: VersionOp,
// HeaderOp with the standard header version and the bounding box (left, top,
// right, bottom in 16.16 fixed point, whole numbers here). 40 bytes.
inline constexpr int32_t kPictureStartSize = 40;
[[nodiscard]] inline bool PutVersion2Start(BigEndianWriter& out, const PictRect& frame, int32_t boxWidth,
                                           int32_t boxHeight) {
  return out.PutU16(0) && out.PutRect(frame.top, frame.left, frame.bottom, frame.right) && out.PutU16(kOpVersion) &&
         out.PutU16(kVersion2) && out.PutU16(kOpHeader) && out.PutU16(kStandardHeaderVersion) && out.PutU16(0xFFFF) &&
         out.PutU32(0) && out.PutU32(0) && out.PutU16(static_cast<uint16_t>(boxWidth)) && out.PutU16(0) &&
         out.PutU16(static_cast<uint16_t>(boxHeight)) && out.PutU16(0) && out.PutU32(0);
}

// ClipRgn with a rectangular region. 12 bytes.
inline constexpr int32_t kRectClipSize = 12;
[[nodiscard]] inline bool PutRectClip(BigEndianWriter& out, const PictRect& rect) {
  return out.PutU16(kOpClipRgn) && out.PutU16(kRectRegionSize) &&
         out.PutRect(rect.top, rect.left, rect.bottom, rect.right);
}

}  // namespace pict

#endif
