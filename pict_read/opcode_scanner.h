// Passing over the opcodes of a picture to its next bit-map record. The scan
// reads opcodes and length fields straight from the file and skips all other
// data by seeking; it holds no buffer.
#ifndef PICT_READ_OPCODE_SCANNER_H
#define PICT_READ_OPCODE_SCANNER_H

#include <cstdint>

#include "format/big_endian.h"
#include "format/status.h"

namespace pict {

inline constexpr uint16_t kOpBitsRect = 0x90;
inline constexpr uint16_t kOpBitsRgn = 0x91;
inline constexpr uint16_t kOpPackBitsRect = 0x98;
inline constexpr uint16_t kOpPackBitsRgn = 0x99;
inline constexpr uint16_t kOpDirectBitsRect = 0x9A;
inline constexpr uint16_t kOpDirectBitsRgn = 0x9B;
inline constexpr uint16_t kOpEndPicture = 0xFF;

// What the scan found at the bit-map record where it stopped.
struct BitMapScan {
  int32_t opcode = 0;
  int32_t depthFactor1 = 0;  // pixelSize (pixel map), cmpCount (direct), 1 (bit map)
  int32_t depthFactor2 = 0;  // cmpCount (pixel map), cmpSize (direct), 1 (bit map)
  PictRect imageRect;        // preset by the caller; a bit map's srcRect replaces it
  PictRect destination;      // a bit map's dstRect and transfer mode, read with its head
  int32_t mode = 0;
  int32_t recordOffset = 0;  // PackBitsRect: file offset of its opcode
  int32_t packed = 0;        // 0x98 to 0x9B but direct records of packType 1 and 2: rows are PackBits-compressed
  int32_t hasRegion = 0;     // BitsRgn and PackBitsRgn
  int32_t isPackBitsRect = 0;
  int32_t bitMapInVersion2 = 0;  // a version-2 record taken as a one-bit bit map
  int32_t rowBytes = 0;          // the record's rowBytes, low 15 bits
  // The stored rows: the record's bounds (rows are stored at the bounds'
  // width), and for a pixel map its pixelSize, packType and cmpCount (for a
  // bit map 1, 0, 1).
  PictRect bounds;
  int32_t pixelSize = 1;
  int32_t packType = 0;
  int32_t cmpCount = 1;
  // The first QuickTime image (CompressedQuickTime 0x8200 or
  // UncompressedQuickTime 0x8201) that the scan passed, 0s when none: its
  // opcode, and where its data (behind the 32-bit length) lies in the file.
  int32_t quickTimeOpcode = 0;
  // The scan passed a line, text or shape (between bands, a polygon too):
  // drawing that the bit map it stops at does not hold.
  int32_t passedDrawing = 0;
  int32_t quickTimeOffset = 0;
  uint32_t quickTimeLength = 0;
};

// Skips opcodes from the file's position (which must stand on an opcode) to
// the next bit-map record. SUCCESS leaves the file inside the record: at
// planeBytes for a pixel map, behind the transfer mode for a bit map.
// END_OF_PICTURE at OpEndPic, ERROR_FILE_READ at an opcode that cannot be
// skipped or a short read.
//
// A QuickTime image is passed by its length: writers store a plain bit map
// behind it for readers without QuickTime, and the scan goes on to that. A
// scan from the picture's start that finds no bit map behind the image (the
// picture ends, or the scan fails) returns ERROR_UNSUPPORTED_COMPRESSION
// with the image's place in the quickTime fields.
//
// Before the first bit map a polygon makes the picture a drawing: the scan
// ends with PICTURE_IS_DRAWING. Between the bands of an image a polygon is only drawn
// over it: the scan that looks for the next band passes it by its size, so
// that the rest of the image is not lost.
enum class ScanFrom { kPictureStart, kBetweenBands };
Status ScanToBitMap(int32_t file, int32_t version, BitMapScan& scan, ScanFrom from = ScanFrom::kPictureStart);

// True when `opcode` may plausibly follow the rows of a bit-map record: a
// one-byte opcode that the scan can pass or stop at, NOP excepted.
bool IsPlausibleNextOpcode(uint16_t opcode);

}  // namespace pict

#endif
