// Passing over the opcodes of a picture to its next bit-map record. The scan
// reads opcodes and length fields straight from the file and skips all other
// data by seeking; it holds no buffer.
#ifndef PICT_READ_OPCODE_SCANNER_H
#define PICT_READ_OPCODE_SCANNER_H

#include <cstdint>

#include "bit_map_rows/record_rows.h"
#include "format/big_endian.h"
#include "format/opcodes.h"
#include "format/status.h"

namespace pict {

// What the scan found at the bit-map record where it stopped: the record's
// fields that decide its rows, and what the scan adds.
struct BitMapScan : RecordFields {
  int32_t depthFactor1 = 0;  // pixelSize (pixel map), cmpCount (direct), 1 (bit map)
  int32_t depthFactor2 = 0;  // cmpCount (pixel map), cmpSize (direct), 1 (bit map)
  int32_t recordOffset = 0;  // PackBitsRect: file offset of its opcode
  int32_t opcodeAt = -1;     // file offset of the record's opcode, for a failure's words
  bool isPackBitsRect = false;
  // The first QuickTime image (CompressedQuickTime 0x8200 or
  // UncompressedQuickTime 0x8201) that the scan passed, 0s when none: its
  // opcode, and where its data (behind the 32-bit length) lies in the file.
  int32_t quickTimeOpcode = 0;
  // The scan passed a line, text or shape (between bands, a polygon too):
  // drawing that the bit map it stops at does not hold.
  bool passedDrawing = false;
  int32_t quickTimeOffset = 0;
  uint32_t quickTimeLength = 0;
};

// Skips opcodes from the file's position (which must stand on an opcode) to
// the next bit-map record. SUCCESS leaves the file inside the record: at
// planeBytes for a pixel map, behind the transfer mode for a bit map.
// END_OF_PICTURE at OpEndPic, PICTURE_IS_DRAWING at a reserved opcode that
// the scan does not pass (the drawing reader passes it by its length),
// ERROR_FILE_READ at a short read.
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

// Passes the data of `opcode`, which the file stands behind, as the scan
// does. ERROR_FILE_READ for data that the scan stops at (bit maps) or a short
// read.
Status PassOpcodeData(int32_t file, int32_t version, uint16_t opcode);

}  // namespace pict

#endif
